// Passwords in the options dialog: the mail password of the internet page and the passwords of the
// database aliases go to the secret store when they are typed, never into the settings file; where
// no secret store runs, the dialog says that they last for this session only.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include <cstdlib>

#include "environment/main/database_aliases_page.h"
#include "environment/main/options_dialog.h"
#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/database_aliases.h"
#include "kernel/settings/preferences_store.h"
#include "tests/environment/main/options_dialog_fixture.h"

namespace kq {
namespace {

// Adds short ways to type a password and to create an alias. A password field never shows what is
// stored, so the tests look for passwords in the secret store, in the preferences and in the link
// defaults.
class OptionsPasswordsTest : public OptionsDialogTest {
protected:
    // As a person types it: the field knows that it was edited.
    static void Type(QLineEdit* field, const char* text) {
        field->setText(text);
        // Has to come after setText, which clears the modified flag. Without the flag the dialog
        // takes the password as left alone and stores nothing.
        field->setModified(true);
    }
    QLineEdit* MailPassword() const { return Dialog->Field("Password"); }
    TDatabaseAliasesPage& Aliases() const { return Dialog->Aliases(); }
    void NewAlias(const char* name) {
        // The click asks for the name at once, so the name must be waiting. A new alias becomes
        // the current one, and the fields filled in afterwards belong to it.
        Env->Inputs.push_back(name);
        Aliases().cmdNewClick();
    }
};

TEST_F(OptionsPasswordsTest, TheMailPasswordIsWrittenWhenTypedAndNeverShown) {
    EXPECT_TRUE(MailPassword()->text().isEmpty());
    // The hint stands in the field even though no password has been stored yet.
    EXPECT_EQ(MailPassword()->placeholderText(), "(unchanged)");
    Type(MailPassword(), "mail-secret-1");
    Dialog->cmdOkClick();
    EXPECT_EQ(Prefs.Password, "mail-secret-1");
    // Ok hands the password to three places: the preferences in memory, the defaults of the link
    // services and the secret store. The last check of this group sees that the field is emptied
    // again.
    EXPECT_EQ(Links().LinkDefaults().MailPassword, "mail-secret-1");
    EXPECT_EQ(ReadMailPassword(*Store), "mail-secret-1");
    // Searches the text of the whole file, so a copy under any key would be found.
    EXPECT_EQ(FileText().find("mail-secret-1"), std::string::npos);
    EXPECT_TRUE(MailPassword()->text().isEmpty());

    // Left as it is, the field changes nothing; "Defaults" then "&Ok" forgets it.
    Dialog->InitForm();
    // An empty field that was not edited means "keep", not "erase".
    Dialog->cmdOkClick();
    EXPECT_EQ(Links().LinkDefaults().MailPassword, "mail-secret-1");
    Env->Answers.push_back(TAnswer::Yes);
    // After Defaults the same empty field means "forget", and the Ok that follows removes the
    // stored password.
    Dialog->cmdDefaultsClick();
    Dialog->cmdOkClick();
    EXPECT_EQ(ReadMailPassword(*Store), "");
}

TEST_F(OptionsPasswordsTest, ANewAliasGoesToTheSettingsAndItsPasswordToTheSecretStore) {
    ASSERT_NE(Dialog->PageOf("Database aliases"), nullptr);
    NewAlias("Plant");
    Aliases().Driver()->setCurrentText("PostgreSQL");
    Aliases().Field("Database")->setText("plant");
    Aliases().Field("Host")->setText("db.example.invalid");
    Aliases().Port()->setValue(5433);
    Aliases().Field("User")->setText("modeller");
    // The password alone needs the edited flag; the other fields are taken over from a plain
    // setText.
    Type(Aliases().Field("Password"), "alias-secret-1");
    Aliases().Field("Parameter line 1")->setText("sslmode=disable");
    Dialog->cmdOkClick();

    TDatabaseAlias expected;
    expected.Driver = "PostgreSQL";
    expected.Database = "plant";
    expected.Host = "db.example.invalid";
    expected.Port = 5433;
    expected.User = "modeller";
    expected.ParamLine1 = "sslmode=disable";
    EXPECT_EQ(LoadDatabaseAlias(*Store, "Plant"), expected);
    EXPECT_EQ(DatabaseAliasPassword(*Store, "Plant"), "alias-secret-1");
    EXPECT_EQ(FileText().find("alias-secret-1"), std::string::npos);

    // Shown again: the alias as stored, its password not.
    Dialog->InitForm();
    // Stops the test here if the list is empty, since item(0) would then be null.
    ASSERT_EQ(Aliases().Names()->count(), 1);
    EXPECT_EQ(Aliases().Names()->item(0)->text(), "Plant");
    EXPECT_EQ(Aliases().Field("Host")->text(), "db.example.invalid");
    EXPECT_EQ(Aliases().Port()->value(), 5433);
    EXPECT_TRUE(Aliases().Field("Password")->text().isEmpty());
}

TEST_F(OptionsPasswordsTest, AliasNamesThatAreTakenOrHoldABackslashAreRefused) {
    NewAlias("Plant");
    struct TCase {
        const char* Name;
        std::vector<std::string> Errors;
    };
    // Names are compared without regard to case, so "plant" meets "Plant". A backslash separates
    // the levels of a settings key, as in \Database\Aliases\Parts, so it cannot be part of a name.
    // An empty name creates nothing and reports nothing.
    const TCase cases[] = {
        {"plant", {"This alias name already exists!"}},
        {"Line\\2", {"An alias name cannot hold \"\\\"."}},
        {"", {}},
    };
    for (const TCase& c : cases) {
        Env->Errors.clear();
        NewAlias(c.Name);
        EXPECT_EQ(Env->Errors, c.Errors) << c.Name;
        EXPECT_EQ(Aliases().Names()->count(), 1) << c.Name;
    }
}

// A password written by hand into a parameter line moves to the secret store once its alias is
// edited and confirmed. The line is then empty in the settings.
TEST_F(OptionsPasswordsTest, APasswordLineOfAnEditedAliasLeavesTheFile) {
    // Written past the dialog, as if by hand in the file, so InitForm has to run before the page
    // knows the alias.
    Store->WriteText("\\Database\\Aliases\\Parts", "Database", "parts.sqlite");
    Store->WriteText("\\Database\\Aliases\\Parts", "Parameter Line 2", "PASSWORD=hand-written");
    Dialog->InitForm();
    EXPECT_EQ(Aliases().Field("Parameter line 2")->text(), "PASSWORD=hand-written");
    // Any edit will do: a different field is changed here, and the password line is moved all the
    // same.
    Aliases().Field("Database")->setText("other.sqlite");
    Dialog->cmdOkClick();
    EXPECT_EQ(FileText().find("hand-written"), std::string::npos);
    EXPECT_EQ(LoadDatabaseAlias(*Store, "Parts").ParamLine2, "");
    EXPECT_EQ(DatabaseAliasPassword(*Store, "Parts"), "hand-written");
}

TEST_F(OptionsPasswordsTest, DeletedAliasesGoWithTheirPasswordAndCancelKeepsThem) {
    NewAlias("Plant");
    Type(Aliases().Field("Password"), "alias-secret-2");
    NewAlias("Store");
    Dialog->cmdOkClick();
    ASSERT_EQ(DatabaseAliasNames(*Store), (std::vector<std::string>{"Plant", "Store"}));

    Dialog->InitForm();
    Aliases().Names()->setCurrentRow(0);
    Aliases().cmdDeleteClick();
    // Deleting takes the alias out of the page's list and leaves the store alone until Ok. After
    // Cancel, InitForm reads both aliases again.
    Dialog->cmdCancelClick();
    Dialog->InitForm();
    EXPECT_EQ(Aliases().Names()->count(), 2);

    Aliases().Names()->setCurrentRow(0);
    Aliases().cmdDeleteClick();
    // The neighbour becomes current after a deletion, so the fields show an alias that still
    // exists.
    EXPECT_EQ(Aliases().Names()->currentItem()->text(), "Store");
    Dialog->cmdOkClick();
    EXPECT_EQ(DatabaseAliasNames(*Store), std::vector<std::string>{"Store"});
    // Passwords are looked up by alias name. One left behind would pass to the next alias called
    // "Plant".
    EXPECT_EQ(DatabaseAliasPassword(*Store, "Plant"), "");
}

// Run alone by the test command without a session bus (KQ_NO_SECRET_STORE=1): secrets can only be
// kept in memory, which the dialog says when a password is typed.
TEST_F(OptionsPasswordsTest, WithoutASecretStoreATypedPasswordLastsTheSessionAndSaysSo) {
    if (std::getenv("KQ_NO_SECRET_STORE") == nullptr) GTEST_SKIP() << "needs a run without a secret store";
    const std::string notice = "No secret store runs on this desktop: the password is kept for this session only "
                               "and has to be entered again after the next start. It was not written to the "
                               "settings file.";
    Type(MailPassword(), "mail-secret-2");
    Dialog->cmdOkClick();
    // One notice for one Ok. The password still reaches the link services and can be read back,
    // because it is held in memory.
    EXPECT_EQ(Env->Informations, std::vector<std::string>{notice});
    EXPECT_EQ(Links().LinkDefaults().MailPassword, "mail-secret-2");
    EXPECT_EQ(ReadMailPassword(*Store), "mail-secret-2");
    EXPECT_EQ(FileText().find("mail-secret-2"), std::string::npos);

    Env->Informations.clear();
    // The second Ok finds the field unedited: it gives no notice and leaves the password in memory
    // as it was.
    Dialog->InitForm();
    Dialog->cmdOkClick();
    EXPECT_TRUE(Env->Informations.empty()) << "nothing was typed";
    EXPECT_EQ(Links().LinkDefaults().MailPassword, "mail-secret-2");

    NewAlias("Plant");
    Type(Aliases().Field("Password"), "alias-secret-3");
    Dialog->cmdOkClick();
    // An alias password leads to the same notice as the mail password, again once.
    EXPECT_EQ(Env->Informations, std::vector<std::string>{notice});
    EXPECT_EQ(DatabaseAliasPassword(*Store, "Plant"), "alias-secret-3");
}

} // namespace
} // namespace kq
