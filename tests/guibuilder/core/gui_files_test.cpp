/*
 * Checks that form definitions survive reading and writing in their text form and in their binary
 * form, and that malformed input yields no form. Input in either form goes through TReadForms,
 * whose Count, Result and Form() show the outcome, and StoredValue then fetches a property by its
 * index in the kind's list. Round trips compare the first output with the second, not with the
 * input, since hand-written input may be laid out differently. The binary tests assemble files or
 * patch bytes at fixed offsets, so they depend on one header: 29 bytes of signature, the format at
 * 29, the library flag at 30 and the password length at 31.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guibuilder/core/forms/gui_binary_form.h"
#include "guibuilder/core/forms/gui_text_form.h"
#include "tests/guibuilder/gui_form_fixture.h"

namespace kq::gui {
namespace {

// Puts a space after every name, the last one included, so expected strings end in a space. The
// form itself does not appear, as it is not an entry of its own AllControls.
std::string ControlNames(const TFormInfo& form) {
    std::string names;
    for (void* entry : form.AllControls.Items)
        names += static_cast<TControlInfo*>(entry)->Name + " ";
    return names;
}

// Gives just the four properties a form has no default for. The text in more lands directly behind
// "Visible = False", so it has to bring its own leading comma, and name goes in unescaped, so a
// quote in it would end the string early.
std::string MinimalFormText(const std::string& name, const std::string& more = {}) {
    return "KQControl(EditForm: Name = str('" + name +
           "'), Caption = str(''), ShowHint = False, Visible = False" + more + ")";
}

TEST(GuiTextForm, ReadsTheSampleForm) {
    TReadForms read(kSampleForm);
    ASSERT_EQ(read.Count, 1) << "line " << read.Result.ErrorLine;
    TFormInfo& form = read.Form();
    EXPECT_EQ(form.Name, "Form1");
    // Non-visual controls first, then the windowless, then windowed ones; nested ones keep their order.
    EXPECT_EQ(ControlNames(form), "Tick Ok Amount Box Hint ");
    // The caption holds a line break and an apostrophe, so this also covers #13#10 style
    // characters and doubled quotes inside a whole form.
    EXPECT_EQ(StoredValue(&form, form, form.Kind->IndexOfProperty(kPropCaption)).Text,
              "Orders \r\nit's late");
    // Masking with both flags and comparing with one proves two things at once: destroy-on-hide is
    // set and auto-destroy is clear.
    EXPECT_EQ(form.Flags & (kFormAutoDestroy | kFormDestroyOnHide), kFormDestroyOnHide);
    const TControlInfo* label = FindControl(form, "Hint");
    ASSERT_NE(label, nullptr);
    // A reference is stored as a number, not as a name or pointer. Hint's FocusControl must
    // therefore equal the number ReferenceIndexOf computes for Amount in the finished form.
    EXPECT_EQ(StoredValue(&form, *label, label->Kind->IndexOfPropertyName("FocusControl")).Int,
              ReferenceIndexOf(form, "Amount"));
    const TControlInfo* tick = FindControl(form, "Tick");
    const TEventCodeInfo& timer =
        tick->Events[static_cast<std::size_t>(tick->Kind->IndexOfEvent(kEventTimer))];
    // The timer has no code of its own here: its event points at the control whose code it
    // borrows. The test stops if the link is missing, because LinkControl would then say nothing
    // useful.
    ASSERT_TRUE(timer.Linked());
    EXPECT_EQ(timer.LinkControl, FindControl(form, "Ok"));
}

TEST(GuiTextForm, WriteReadWriteGivesTheSameBytes) {
    TReadForms first(kSampleForm);
    ASSERT_EQ(first.Count, 1);
    // The text is written before the second read, so a difference further down can come from the
    // reader or the writer. The failing text is printed to tell which.
    const std::string written = WriteFormText(first.Form());
    TReadForms second(written);
    ASSERT_EQ(second.Count, 1) << written;
    EXPECT_EQ(WriteFormText(second.Form()), written);
    // Defaults are left out, given values are kept.
    EXPECT_EQ(written.find("Width"), std::string::npos);
    EXPECT_NE(written.find("Interval = 250"), std::string::npos);
    EXPECT_NE(written.find("Timer = Ok_Click"), std::string::npos);
}

TEST(GuiTextForm, QuotesTexts) {
    const struct {
        std::string Text;
        // Printable runs go between quotes with an apostrophe doubled, and control characters
        // stand outside them as # and their decimal code: A, CR, LF, B becomes 'A'#13#10'B'. Bytes
        // above 127, such as the UTF-8 of an accented letter, stay as they are inside the quotes.
        std::string Quoted;
    } cases[] = {
        {"", "str('')"},
        {"A\r\nB", "str('A'#13#10'B')"},
        {"it's", "str('it''s')"},
        {"\t", "str(#9)"},
        {"\xC3\xA9t\xC3\xA9", "str('\xC3\xA9t\xC3\xA9')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteText(c.Text), c.Quoted) << c.Text;
}

TEST(GuiTextForm, StringsJoinPartsAcrossLinesAndPlus) {
    // Two quoted parts with nothing but white space between them act like a doubled quote, so 'a'
    // and 'b' on two lines give a'b. A "+" joins them without it and gives ab. A # code puts in
    // one character, #65 being A, and 256 is past the largest code a byte can hold.
    const struct {
        const char* Value;
        const char* Caption; // nullptr: the read fails
    } cases[] = {
        {"'a' + 'b'", "ab"},     {"'a'\r\n  'b'", "a'b"}, {"'a' +\r\n 'b'", "ab"}, {"'a'#65'b'", "aAb"},
        {"'a' ++ 'b'", nullptr}, {"#256", nullptr},       {"'open", nullptr},      {"'a' + )", nullptr},
    };
    for (const auto& c : cases) {
        // Caption is put last so that each value is followed directly by the two closing
        // parentheses. An unfinished string or a dangling "+" then runs into them and must fail.
        TReadForms read(
            std::string(
                "KQControl(EditForm: Name = str('F'), ShowHint = False, Visible = False, Caption = str(") +
            c.Value + "))");
        // A failed read has no form to ask, so the loop moves on before read.Form() is used.
        if (c.Caption == nullptr) {
            EXPECT_EQ(read.Count, 0) << c.Value;
            continue;
        }
        ASSERT_EQ(read.Count, 1) << c.Value;
        EXPECT_EQ(
            StoredValue(&read.Form(), read.Form(), read.Form().Kind->IndexOfProperty(kPropCaption)).Text,
            c.Caption)
            << c.Value;
    }
}

TEST(GuiTextForm, ParseErrorsGiveTheLine) {
    const struct {
        const char* Text;
        // Lines count from 0, and \r\n, \n and \r each end one line. In the first case two \r\n
        // pairs stand before Nonsense, which gives 2. In the second case all four required
        // properties are present, and it is the tab before Caption that stops the reader.
        int Line;
    } cases[] = {
        {"KQControl(EditForm:\r\n  Name = str('F'), Caption = str(''), ShowHint = False, Visible = "
         "False,\r\n  Nonsense = 1)",
         2},
        {"KQControl(EditForm:\r\n  Name = str('F'), ShowHint = False, Visible = False,\r\n\tCaption = "
         "str('x'))",
         2},
        {"KQControl(EditForm:\nName = str('F'), Caption = str(''), ShowHint = False, Visible = "
         "False\nControls(\nKQControl(Gadget:))",
         3},
        {"KQControl(EditForm:\rName = str('F'), Caption = str(''), ShowHint = False, Visible = "
         "False,\rEvents())",
         2},
        {"KQControl(EditForm:\r\nName = str('F'), Caption = str(''), ShowHint = False, Visible = "
         "False,\r\nName = str('G'))",
         2},
        {"KQControl(EditForm:\r\nCaption = str('x'))", 1}, // Name has no default
        {"KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False),",
         0}, // a "," at the end
        {"KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False) "
         "KQControl(EditForm: Name = str('G'), Caption = str(''), ShowHint = False, Visible = False)",
         0},
        {"KQControl(Button: Name = str('B'), Caption = str(''), Left = 0, Top = 0)",
         0}, // only a form stands at top level
        {"KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False, "
         "Controls(KQControl(EditForm: Name = str('G'), Caption = str(''), ShowHint = False, Visible = "
         "False)))",
         0},
        {"KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False, "
         "Controls(KQControl(Label: Name = str('L'), Caption = str(''), Left = 0, Top = 0, FocusControl = "
         "str('Nobody'))))",
         0},
        {"KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False, "
         "BorderIcons = set(SystemMenu,Wings))",
         0},
        {"KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False, "
         "Events(Show = str('x'),))",
         0},
        {"KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False, Width = "
         "1..2)",
         0},
    };
    for (const auto& c : cases) {
        TReadForms read(c.Text);
        EXPECT_EQ(read.Count, 0) << c.Text;
        // Zero is also the number of the first line, so ErrorLine by itself does not tell success
        // from failure. Count and the empty Forms list are checked with it.
        EXPECT_EQ(read.Result.ErrorLine, c.Line) << c.Text;
        EXPECT_TRUE(read.Result.Forms.empty());
    }
}

// A stored property the kind gives a default may be left out and takes that default; one without a
// default (a name, a caption, a position, a track bar's range) must be given, or the whole file is
// refused at the line of its control's ")".
TEST(GuiTextForm, PropertiesWithoutADefaultMustBeGiven) {
    const struct {
        // The kind's name as it stands in the text, which formWith places before the colon.
        const char* Kind;
        std::vector<std::string> Required; // the kind's stored properties without default
        int Defaulted;                     // a property left out, and its kind's default
        std::int32_t Default;
    } cases[] = {
        {"CheckBox", {"Name = str('C')", "Caption = str('')", "Left = 8", "Top = 16"}, kPropWidth, 97},
        {"Trackbar",
         {"Name = str('T')", "Left = 8", "Top = 16", "Min = 0", "Max = 10", "TrackPosition = 3"},
         kPropHeight,
         28},
        {"Button", {"Name = str('B')", "Caption = str('Go')", "Left = 8", "Top = 16"}, kPropTabStop, 1},
    };
    const auto formWith = [](const std::string& kind, const std::vector<std::string>& items) {
        std::string body;
        // The separator goes before each item except the first, so leaving out any item, the first
        // included, still yields a well-formed list.
        for (const std::string& item : items)
            body += (body.empty() ? "" : ", ") + item;
        return MinimalFormText("F", ",\r\n  Controls(KQControl(" + kind + ": " + body + ")),\r\n  Width = 300");
    };
    for (const auto& c : cases) {
        TReadForms complete(formWith(c.Kind, c.Required));
        ASSERT_EQ(complete.Count, 1) << c.Kind << " line " << complete.Result.ErrorLine;
        // Entry 0 is the control under test, as the text holds no other one and the form is not in
        // the list.
        const TControlInfo& entry = *static_cast<TControlInfo*>(complete.Form().AllControls.Items.at(0));
        EXPECT_EQ(StoredValue(&complete.Form(), entry, entry.Kind->IndexOfProperty(c.Defaulted)).Int, c.Default)
            << c.Kind;
        for (std::size_t left = 0; left < c.Required.size(); ++left) {
            std::vector<std::string> items = c.Required;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(left));
            TReadForms read(formWith(c.Kind, items));
            EXPECT_EQ(read.Count, 0) << c.Kind << " without " << c.Required[left];
            EXPECT_EQ(read.Result.ErrorLine, 1) << c.Kind << " without " << c.Required[left];
            EXPECT_TRUE(read.Result.Forms.empty());
        }
    }
}

TEST(GuiTextForm, AcceptsOptionalCommasAndRejectedValues) {
    // No comma stands before Caption or before Width. Wide is a well-formed word but no number,
    // which does not fail the read.
    TReadForms read("KQControl(EditForm: Name = str('F'), ShowHint = False, Visible = False Caption = "
                    "str('c') Width = Wide)");
    ASSERT_EQ(read.Count, 1);
    TFormInfo& form = read.Form();
    EXPECT_EQ(StoredValue(&form, form, form.Kind->IndexOfProperty(kPropCaption)).Text, "c");
    // A value the type refuses leaves the property at zero.
    EXPECT_EQ(StoredValue(&form, form, form.Kind->IndexOfProperty(kPropWidth)).Int, 0);
    // Blank input is no error, yet it gives no form either. Its result equals that of an error on
    // the first line: Count 0 and ErrorLine 0.
    TReadForms blank(" \r\n  \r\n");
    EXPECT_EQ(blank.Count, 0);
    EXPECT_EQ(blank.Result.ErrorLine, 0);
}

TEST(GuiTextForm, UnnamedControlsGetUniqueNames) {
    const std::string button = "KQControl(Button: Name = str('%'), Caption = str(''), Left = 0, Top = 0)";
    // Copies the template and puts the name in place of the % sign. The template stays as it is,
    // so it can be used for all three buttons.
    auto named = [&](const std::string& name) {
        std::string text = button;
        return text.replace(text.find('%'), 1, name);
    };
    // The name Button1 is given after the first unnamed button. That first button must still avoid
    // it and become Button2, so names given later in the text count as taken. The last one then
    // gets Button3.
    const std::string buttons = named("") + "," + named("Button1") + "," + named("");
    TReadForms text(MinimalFormText("F", ", Controls(" + buttons + ")"));
    ASSERT_EQ(text.Count, 1) << "line " << text.Result.ErrorLine;
    EXPECT_EQ(ControlNames(text.Form()), "Button2 Button1 Button3 ");
    // The binary form names them alike.
    TFormInfo& form = text.Form();
    // Empties the names that were made up, entries 0 and 2, while Button1 between them keeps its
    // own. The binary file thus starts from the same situation as the text did.
    for (int i : {0, 2})
        PtrAt<TControlInfo>(form.AllControls, i)->Name.clear();
    TReadForms binary(WriteFormBinary(form));
    ASSERT_EQ(binary.Count, 1);
    EXPECT_EQ(ControlNames(binary.Form()), "Button2 Button1 Button3 ");
}

// A reference names the entry the reader found for it, also when the form has the same name as
// the control referred to.
TEST(GuiTextForm, AReferenceToAControlNamedAsTheForm) {
    // Both the form and its menu are called Menu1, so a search by name alone could stop at the
    // form.
    TReadForms read("KQControl(EditForm: Name = str('Menu1'), Caption = str(''), ShowHint = False, "
                    "Visible = False, MainMenu = str('Menu1'), Controls(KQControl(MainMenu: Name = str('Menu1'))))");
    ASSERT_EQ(read.Count, 1) << "line " << read.Result.ErrorLine;
    TFormInfo& form = read.Form();
    // The stored number for the entry at AllControls 0 is 2, so it must not be used as an index
    // into that list.
    EXPECT_EQ(StoredValue(&form, form, form.Kind->IndexOfProperty(kPropMainMenu)).Int, 2); // AllControls 0
}

TEST(GuiTextForm, ReadsLibraries) {
    TReadForms read("GUILibrary('Tools', KQControl(EditForm: Name = str('A'), Caption = str(''), ShowHint = "
                    "False, Visible = False), KQControl(EditForm: Name = str('B'), Caption = str(''), "
                    "ShowHint = False, Visible = False)");
    ASSERT_EQ(read.Count, 2);
    ASSERT_NE(read.Result.Library, nullptr);
    EXPECT_EQ(read.Result.Library->Name, "Tools");
    EXPECT_EQ(read.Result.Library->Members.Count(), 2);
    EXPECT_EQ(read.Form(1).Library, read.Result.Library);
    // The links are cleared while read still holds the forms, before it goes out of scope at the
    // end of the test.
    for (TFormInfo* form : read.Result.Forms)
        form->Library = nullptr;
}

TEST(GuiBinaryForm, WriteReadWriteGivesTheSameBytes) {
    const struct {
        const char* What;
        // Empty for the plain case. The other one has 8 characters, the length that goes into byte
        // 31 of the header.
        std::string Password;
    } cases[] = {{"plain", ""}, {"scrambled", "secret-8"}};
    for (const auto& c : cases) {
        TReadForms text(kSampleForm);
        ASSERT_EQ(text.Count, 1);
        TFormInfo& form = text.Form();
        form.Password = c.Password;
        // The password and the protected flag are set together here, as the scrambled form is
        // expected when both are present.
        if (!c.Password.empty()) form.Flags |= kFormProtected;
        const std::string bytes = WriteFormBinary(form);
        ASSERT_TRUE(HasBinarySignature(bytes)) << c.What;
        EXPECT_EQ(static_cast<std::size_t>(bytes[31]), c.Password.size()) << c.What;
        TReadForms binary(bytes);
        ASSERT_EQ(binary.Count, 1) << c.What;
        EXPECT_EQ(binary.Form().Password, c.Password);
        // Equal bytes in the scrambled case too mean that scrambling is repeatable: the same form
        // and password give the same file.
        EXPECT_EQ(WriteFormBinary(binary.Form()), bytes) << c.What;
        EXPECT_EQ(ControlNames(binary.Form()), ControlNames(form));
        // The instance options survive the round trip.
        EXPECT_EQ(binary.Form().Flags & kFormDestroyOnHide, kFormDestroyOnHide);
    }
}

TEST(GuiBinaryForm, HeaderAndScrambledRun) {
    TReadForms text(
        "KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False)");
    TFormInfo& form = text.Form();
    const std::string plain = WriteFormBinary(form);
    // The length 32 is passed because the header ends in zero bytes, at which a string built from
    // the bare literal would stop. It is 28 letters and spaces, \x1A, and three zeros for format,
    // library flag and password length.
    EXPECT_EQ(plain.substr(0, 32), std::string("Korvantile Velastro GUI File\x1A\0\0\0", 32));
    EXPECT_EQ(plain.substr(32, 2), std::string("\0\0", 2)); // the form's kind
    form.Password = "abcdefgh";
    form.Flags |= kFormProtected;
    const std::string scrambled = WriteFormBinary(form);
    // In a protected file the 32 header bytes are followed by the length of the scrambled run,
    // then the run itself from offset 36.
    const std::int32_t run = ReadInt32(scrambled, 32);
    // The run holds the 8 password characters and all of the plain file behind its header. A plain
    // file of 100 bytes would give 8 + 100 - 32 = 76.
    EXPECT_EQ(static_cast<std::size_t>(run), 8 + plain.size() - 32);
    std::string content = scrambled.substr(36);
    TCrypt crypt;
    // Scrambling the scrambled bytes again from a fresh TCrypt gives the plain ones back. The
    // object carries its position from call to call, so the same TCrypt must do both pieces, in
    // order; a new one for the second piece would start over.
    crypt.Scramble(content.data(), 5); // in two pieces, as one run
    crypt.Scramble(content.data() + 5, content.size() - 5);
    EXPECT_EQ(content, "abcdefgh" + plain.substr(32));
}

TEST(GuiBinaryForm, RefusesDamagedFiles) {
    TReadForms text(kSampleForm);
    const std::string good = WriteFormBinary(text.Form());
    const struct {
        const char* What;
        std::string Bytes;
        // The expected message number, 0 for none. Damage within a known format is refused without
        // one.
        int MessageText;
    } cases[] = {
        {"unknown format", good.substr(0, 29) + '\x01' + good.substr(30), kUnknownBinaryFormatText},
        {"short password", good.substr(0, 31) + '\x05' + good.substr(32), 0},
        {"extra bytes", good + '\0', 0},
        {"library of none", good.substr(0, 30) + std::string("\x01\0\0\0\0", 5) + good.substr(31), 0},
        {"negative child count", good.substr(0, good.size() - 4) + std::string("\xFF\xFF\xFF\xFF", 4), 0},
    };
    for (const auto& c : cases) {
        TReadForms read(c.Bytes);
        EXPECT_EQ(read.Count, 0) << c.What;
        EXPECT_EQ(read.Result.MessageText, c.MessageText) << c.What;
    }
    // Starts at 29 bytes, where the signature is just complete, so every piece is still
    // recognisable as binary. The step of 7 makes the cuts fall at varying places within the
    // fields.
    for (std::size_t size = 29; size < good.size(); size += 7) {
        TReadForms truncated(good.substr(0, size));
        EXPECT_EQ(truncated.Count, 0) << size;
    }
}

// A property entry of the binary form: the id, then a 32-bit value.
std::string IntegerEntry(int id, std::int32_t value) {
    // The braces matter: they list two characters, while parentheses would mean a count and a fill
    // character. The second byte is the high half of the id, fixed at zero, so the helper suits
    // ids up to 255.
    std::string bytes{static_cast<char>(id), '\0'};
    AppendInt32(bytes, value);
    return bytes;
}

TEST(GuiBinaryForm, PropertiesStandInTheKindsOrder) {
    TReadForms text(MinimalFormText("F", ", Height = 200, Width = 300"));
    ASSERT_EQ(text.Count, 1);
    const std::string good = WriteFormBinary(text.Form());
    const std::string height = IntegerEntry(kPropHeight, 200), width = IntegerEntry(kPropWidth, 300);
    const std::size_t h = good.find(height), w = good.find(width);
    ASSERT_LT(h, w);
    std::string swapped = good;
    // Both entries are 2 + 4 = 6 bytes long, so the first replacement does not move the second and
    // w remains valid.
    swapped.replace(h, height.size(), width).replace(w, width.size(), height);
    EXPECT_EQ(TReadForms(swapped).Count, 0); // Width cannot come before Height
    // A stored property the file leaves out takes the kind's default.
    std::string missing = good;
    missing.erase(w, width.size());
    std::string count;
    // The number of properties stands at offset 34, after 32 header bytes and 2 for the kind. It
    // has to drop along with the removed entry, or the reader would take the event count behind
    // the properties for one more entry. The offset lies before the erased bytes, so it has not
    // shifted.
    AppendInt32(count, ReadInt32(good, 34) - 1);
    missing.replace(34, 4, count);
    TReadForms read(missing);
    ASSERT_EQ(read.Count, 1);
    const TFormInfo& form = read.Form();
    // The form was written with 300, so 240 can only come from the kind's default.
    EXPECT_EQ(StoredValue(&form, form, form.Kind->IndexOfProperty(kPropWidth)).Int, 240);
    EXPECT_EQ(StoredValue(&form, form, form.Kind->IndexOfProperty(kPropHeight)).Int, 200);
}

// A binary form class whose form record holds Entries, in their order, and nothing else.
std::string BinaryForm(const std::vector<std::string>& entries) {
    std::string bytes = "Korvantile Velastro GUI File\x1A";
    bytes += std::string("\0\0\0\0\0", 5); // format, one class, no password, kind 0
    AppendInt32(bytes, static_cast<std::int32_t>(entries.size()));
    for (const std::string& entry : entries)
        bytes += entry;
    // Both counts have to be written even when they are zero, events before children, as they
    // close the record.
    AppendInt32(bytes, 0); // events
    AppendInt32(bytes, 0); // children
    return bytes;
}

// The text follows its 32-bit length and has no terminator: "Hi" takes 2 + 4 + 2 = 8 bytes.
std::string TextEntry(int id, const std::string& text) {
    std::string bytes{static_cast<char>(id), '\0'};
    AppendInt32(bytes, static_cast<std::int32_t>(text.size()));
    return bytes + text;
}

// A flag or a small choice takes a single byte after the id, 3 bytes in all. The entry's size thus
// depends on the property's type, and using the wrong helper would shift everything behind it.
std::string ByteEntry(int id, char value) {
    return std::string{static_cast<char>(id), '\0', value};
}

// The form's properties stand as its kind lists them: Caption after BorderWidth, ShowHint after
// Position, Visible before MainMenu. Files in which Caption, ShowHint and Visible follow MainMenu,
// as this program wrote them before, read as well; a mix of the two orders does not.
TEST(GuiBinaryForm, TheFormsPropertiesReadInEitherOrder) {
    const std::string name = TextEntry(kPropName, "F"), border = IntegerEntry(kPropBorderWidth, 3),
                      caption = TextEntry(kPropCaption, "Hi"), position = ByteEntry(kPropPosition, 4),
                      hint = ByteEntry(kPropShowHint, 1), visible = ByteEntry(kPropVisible, 1),
                      menu = IntegerEntry(kPropMainMenu, 0);
    const struct {
        const char* What;
        std::vector<std::string> Entries;
        // How many forms the read must give: 1 when the order is accepted, 0 when it is refused.
        int Count;
    } cases[] = {
        {"the kind's order", {name, border, caption, position, hint, visible, menu}, 1},
        {"the earlier order", {name, border, position, menu, caption, hint, visible}, 1},
        {"a mix", {name, border, position, visible, menu, caption, hint}, 0},
    };
    for (const auto& c : cases) {
        TReadForms read(BinaryForm(c.Entries));
        ASSERT_EQ(read.Count, c.Count) << c.What;
        if (c.Count == 0) continue;
        const TFormInfo& form = read.Form();
        // Looks values up by property id through the kind, so the checks do not depend on the
        // order in which the file gave them.
        auto value = [&form](int id) { return StoredValue(&form, form, form.Kind->IndexOfProperty(id)); };
        EXPECT_EQ(value(kPropCaption).Text, "Hi") << c.What;
        EXPECT_EQ(value(kPropBorderWidth).Int, 3) << c.What;
        EXPECT_EQ(value(kPropPosition).Int, 4) << c.What;
        EXPECT_EQ(value(kPropShowHint).Int, 1) << c.What;
        EXPECT_EQ(value(kPropVisible).Int, 1) << c.What;
        EXPECT_EQ(value(kPropWidth).Int, 240) << c.What; // not in the file: the default
        // Written again in the kind's order.
        const std::string written = WriteFormBinary(form);
        // These checks run for both accepted orders, so a file in the earlier order changes to the
        // kind's order the first time it is written.
        EXPECT_LT(written.find(border), written.find(caption)) << c.What;
        EXPECT_LT(written.find(caption), written.find(position)) << c.What;
        EXPECT_LT(written.find(position), written.find(hint)) << c.What;
        EXPECT_LT(written.find(hint), written.find(visible)) << c.What;
    }
}

// As in the text form, a record may leave out what its kind gives a default, but not the form's
// Name, Caption, ShowHint or Visible, which it has none for.
TEST(GuiBinaryForm, PropertiesWithoutADefaultMustBeGiven) {
    // These four follow the kind's order with the optional properties between them left out, so a
    // refusal below is due to the missing entry and not to the order.
    const std::vector<std::string> required = {TextEntry(kPropName, "F"), TextEntry(kPropCaption, "Hi"),
                                               ByteEntry(kPropShowHint, 1), ByteEntry(kPropVisible, 0)};
    TReadForms complete(BinaryForm(required));
    ASSERT_EQ(complete.Count, 1);
    const TFormInfo& form = complete.Form();
    EXPECT_EQ(StoredValue(&form, form, form.Kind->IndexOfProperty(kPropHeight)).Int, 320);
    for (std::size_t left = 0; left < required.size(); ++left) {
        std::vector<std::string> entries = required;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(left));
        EXPECT_EQ(TReadForms(BinaryForm(entries)).Count, 0) << "entry " << left << " left out";
    }
}

TEST(GuiBinaryForm, ReadsALibraryOfFormClasses) {
    TReadForms plain(MinimalFormText("A")), secret(MinimalFormText("B"));
    TFormInfo& protectedForm = secret.Form();
    protectedForm.Password = "secret-8";
    protectedForm.Flags |= kFormProtected;
    // From byte 31 on, a file with one class looks just like a member of a library: password
    // length, then content. That is why both tails can be pasted behind a new flag and count, and
    // why only the second member is scrambled.
    const std::string first = WriteFormBinary(plain.Form()), second = WriteFormBinary(protectedForm);
    // Each form class after the count: its password length, then its record or its own scrambled run.
    const std::string library = first.substr(0, 30) + '\x01' + std::string("\x02\0\0\0", 4) +
                                first.substr(31) + second.substr(31);
    TReadForms read(library);
    ASSERT_EQ(read.Count, 2);
    ASSERT_NE(read.Result.Library, nullptr);
    // The bytes put together above have no place for a library name, so it reads as empty, unlike
    // in the text form.
    EXPECT_EQ(read.Result.Library->Name, "");
    EXPECT_EQ(read.Result.Library->Members.Count(), 2);
    EXPECT_EQ(read.Form(0).Name, "A");
    EXPECT_EQ(read.Form(1).Name, "B");
    EXPECT_EQ(read.Form(1).Password, "secret-8");
    EXPECT_EQ(read.Form(1).Library, read.Result.Library);
    for (TFormInfo* form : read.Result.Forms)
        form->Library = nullptr;
}

} // namespace
} // namespace kq::gui

namespace kq::gui {
namespace {

// A and B refer to the same block, C names a file, and D refers to a block of size 0, which needs
// no colon. The hex digits mix upper and lower case and run over a line break, so the reader has
// to accept both.
const std::string kPictures =
    "KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False, Controls("
    "KQControl(Image: Name = str('A'), Left = 0, Top = 0, InMemory = True, Image = Stream(1)),"
    "KQControl(Image: Name = str('B'), Left = 0, Top = 0, InMemory = True, Image = Stream(1)),"
    "KQControl(Image: Name = str('C'), Left = 0, Top = 0, Image = str('dir\\logo.png')),"
    "KQControl(Image: Name = str('D'), Left = 0, Top = 0, InMemory = True, Image = Stream(2)))),\r\n"
    "Stream(1) = Bitmap(3:0a0B\r\n 0C),\r\nStream(2) = PngImage(0)";

TEST(GuiTextForm, PicturesTravelInStreamBlocks) {
    TReadForms read(kPictures);
    ASSERT_EQ(read.Count, 1) << "line " << read.Result.ErrorLine;
    TFormInfo& form = read.Form();
    for (const char* name : {"A", "B"}) {
        EXPECT_EQ(FindControl(form, name)->StreamData, "\x0A\x0B\x0C") << name;
        EXPECT_EQ(FindControl(form, name)->StreamClass, "Bitmap") << name;
    }
    // The class name is kept even though D's block carries no bytes.
    EXPECT_EQ(FindControl(form, "D")->StreamClass, "PngImage");
    EXPECT_TRUE(FindControl(form, "C")->StreamData.empty());
    const std::string written = WriteFormText(form);
    // Two pictures without a file name share no block, even with equal bytes.
    EXPECT_NE(written.find("Stream(1) = Bitmap(3:0A0B0C)"), std::string::npos) << written;
    EXPECT_NE(written.find("Stream(2) = Bitmap(3:0A0B0C)"), std::string::npos) << written;
    // An in-memory image without picture bytes (D) has no picture to carry: no stream block.
    EXPECT_EQ(written.find("Stream(3)"), std::string::npos) << written;
    EXPECT_NE(written.find("Image = str('dir\\logo.png')"), std::string::npos) << written;
    TReadForms again(written);
    ASSERT_EQ(again.Count, 1);
    // The comparison is with the first output, because writing has already changed the text: the
    // shared block became two, and D's block is gone.
    EXPECT_EQ(WriteFormText(again.Form()), written);
}

TEST(GuiTextForm, RefusesBadStreamBlocks) {
    // The head refers to one block, so exactly one must follow it, numbered 1 and with as many
    // bytes as its size says.
    const std::string head = "KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, "
                             "Visible = False, Controls(KQControl(Image: Name = "
                             "str('A'), Left = 0, Top = 0, Image = Stream(1))))";
    EXPECT_EQ(TReadForms(head + ", Stream(1) = Bitmap(1:0A)").Count, 1); // the head alone is sound
    const char* tails[] = {
        "",                                               // the block is missing
        ", Stream(1) = Bitmap(3:0A0B)",                   // fewer bytes than the size
        ", Stream(1) = Bitmap(2:0A0B0C)",                 // more bytes than the size
        ", Stream(1) = Bitmap(-1)",                       // a negative size
        ", Stream(2) = Bitmap(0)",                        // the wrong number
        ", Stream(1) = Bitmap(0), Stream(2) = Bitmap(0)", // one block too many
        ", Stream(1) = Bitmap(1:0G)",
    };
    for (const char* tail : tails) {
        TReadForms read(head + tail);
        EXPECT_EQ(read.Count, 0) << tail;
    }
    // Both blocks are present and numbered correctly here; what is wrong is that the first
    // reference asks for number 2.
    TReadForms skipped(
        "KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False, "
        "Controls(KQControl(Image: Name = str('A'), Left = 0, Top = 0, Image = Stream(2))))"
        ", Stream(1) = Bitmap(0), Stream(2) = Bitmap(0)");
    EXPECT_EQ(skipped.Count, 0); // numbers start at 1 and run on
    TReadForms twice("KQControl(EditForm: Name = str('F'), Caption = str(''), ShowHint = False, Visible = False, "
                     "Controls(KQControl(Image: Name = str('A'), Left = 0, Top = 0, Image = Stream(1), "
                     "Image = Stream(1)))), Stream(1) = Bitmap(0)");
    EXPECT_EQ(twice.Count, 0); // a property given twice
}

TEST(GuiBinaryForm, PicturesKeepTheirClass) {
    TReadForms text(kPictures);
    ASSERT_EQ(text.Count, 1);
    const std::string bytes = WriteFormBinary(text.Form());
    // The length 9 is given because the pattern contains zero bytes; without it the search string
    // would end after its first byte.
    EXPECT_NE(bytes.find(std::string("\x01\x00\x03\x00\x00\x00\x0A\x0B\x0C", 9)),
              std::string::npos); // code 0, size 3
    TReadForms binary(bytes);
    ASSERT_EQ(binary.Count, 1);
    EXPECT_EQ(FindControl(binary.Form(), "B")->StreamClass, "Bitmap");
    EXPECT_EQ(FindControl(binary.Form(), "B")->StreamData, "\x0A\x0B\x0C");
    // C's picture stays a file name in the binary form as well, with the backslash unchanged.
    // Turning it into a path is left to ResolveFileName.
    const TControlInfo& linked = *FindControl(binary.Form(), "C");
    EXPECT_EQ(StoredValue(&binary.Form(), linked, linked.Kind->IndexOfProperty(kPropImage)).Text,
              "dir\\logo.png");
    EXPECT_EQ(WriteFormBinary(binary.Form()), bytes);
}

// A relative name starts from the folder of the definition file, with backslashes turned into
// slashes and ".." worked out: from /models/forms, ../logo.png leads to /models/logo.png. An
// absolute name is returned as it is.
TEST(GuiTextForm, ResolvesFileNamesAgainstTheDefinition) {
    EXPECT_EQ(ResolveFileName("/models/forms/main.gui", "pics\\logo.png"), "/models/forms/pics/logo.png");
    EXPECT_EQ(ResolveFileName("/models/forms/main.gui", "../logo.png"), "/models/logo.png");
    EXPECT_EQ(ResolveFileName("/models/forms/main.gui", "/abs/logo.png"), "/abs/logo.png");
}

} // namespace
} // namespace kq::gui
