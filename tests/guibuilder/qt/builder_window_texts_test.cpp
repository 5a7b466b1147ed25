// The Form Inspector window and the builder's dialogs and editors take their texts from the language catalogue
// (made while a marked catalogue is loaded, each shows the marked texts), and the program's
// catalogue holds each of their numbers with the built-in English text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "guibuilder/core/kinds/control_kinds.h"
#include "guibuilder/qt/design/qt_form_inspector_window.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/editors/qt_item_editors.h"
#include "guibuilder/qt/editors/qt_menu_designer.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "guibuilder/qt/instances/qt_edit_fields_overview.h"
#include "tests/environment/window_texts_check.h"
#include "tests/guibuilder/qt/qt_inspector_fixture.h"

namespace kq::gui {
namespace {

using test::Lines;
using test::TMakeWindow;

std::vector<std::string> NoInstances(const TFormInfo&) {
    return {};
}

class BuilderWindowTexts : public InspectorFixture {
protected:
    // The vocabulary of the GUI builder takes its texts from the catalogue once, when first used:
    // made while the marked catalogue is loaded, it would keep the marked texts for the tests after.
    void SetUp() override {
        InspectorFixture::SetUp();
        Vocabulary();
    }
    void TearDown() override {
        LoadLanguageModule(kDefaultLanguage);
        InspectorFixture::TearDown();
    }
    std::vector<TMakeWindow> Windows() {
        return {
            [this] { return std::make_unique<TFormInspectorWindow>(registry); },
            [] { return std::make_unique<TPasswordForm>(nullptr); },
            [] { return std::make_unique<TInformation>(TFormInformation{}, nullptr); },
            [] { return std::make_unique<TOrderForm>(nullptr); },
            [this] { return std::make_unique<TAllEditForms>(registry, NoInstances, nullptr); },
            [] { return std::make_unique<TCodeEditorForm>(nullptr); },
            [] { return std::make_unique<TListEditorForm>(nullptr); },
            [] { return std::make_unique<TTreeEditor>(nullptr); },
            [] { return std::make_unique<TStatusBarEditor>(nullptr); },
            [] { return std::make_unique<TVertexEditor>(nullptr); },
            [] { return std::make_unique<TformCodeList>(nullptr); },
            [] { return std::make_unique<TformMenuDesigner>(nullptr); },
            [] { return std::make_unique<TQtEditFieldsOverview>(); },
        };
    }
    QTemporaryDir Catalogues;
};

TEST_F(BuilderWindowTexts, EachWindowTakesItsTextsFromTheCatalogueWhenMade) {
    const std::vector<std::string> unmarked = test::UnmarkedTextsOfMade(Windows(), Catalogues);
    EXPECT_TRUE(unmarked.empty()) << Lines(unmarked);
}

TEST_F(BuilderWindowTexts, TheCatalogueHoldsEveryNumberedTextAsBuiltIn) {
    std::vector<std::string> missing, differing;
    test::CompareMadeWithCatalogue(Windows(), Catalogues, missing, differing);
    EXPECT_TRUE(missing.empty()) << Lines(missing);
    EXPECT_TRUE(differing.empty()) << Lines(differing);
}

} // namespace
} // namespace kq::gui
