// The resource editors take their texts from the language catalogue: made while a marked catalogue
// is loaded, each shows the marked texts; made with a catalogue that has none of their texts, each
// shows its built-in English, which is what the program's catalogue holds under the same numbers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "environment/resources/icon_texture_editor.h"
#include "environment/resources/material_editor.h"
#include "environment/resources/model3d_editor.h"
#include "environment/resources/resource_manager_window.h"
#include "environment/resources/sound_editor.h"
#include "kernel/base/lang_texts.h"
#include "kernel/documents/resource_manager.h"
#include "tests/environment/window_texts_check.h"
#include "tests/resource_editors/editor_fixture.h"

namespace kq::test {
namespace {

const std::vector<TMakeWindow>& Editors() {
    static const std::vector<TMakeWindow> editors = {
        [] { return std::make_unique<TMaterialEditor>(nullptr, 0); },
        [] { return std::make_unique<TModel3DEditor>(nullptr, 0); },
        [] { return std::make_unique<TformSoundEdit>(nullptr, 0); },
        [] { return std::make_unique<TAddIconForm>(nullptr, 0, false); },
        [] { return std::make_unique<TMMResourcesForm>(nullptr, false, kPageSounds); },
    };
    return editors;
}

class EditorTexts : public EditorTest {
protected:
    void TearDown() override {
        LoadLanguageModule(kDefaultLanguage);
        EditorTest::TearDown();
    }
    QTemporaryDir Catalogues;
};

TEST_F(EditorTexts, EachEditorTakesItsTextsFromTheCatalogueWhenMade) {
    const std::vector<std::string> unmarked = UnmarkedTextsOfMade(Editors(), Catalogues);
    EXPECT_TRUE(unmarked.empty()) << Lines(unmarked);
}

TEST_F(EditorTexts, TheCatalogueHoldsEveryNumberedTextAsBuiltIn) {
    std::vector<std::string> missing, differing;
    CompareMadeWithCatalogue(Editors(), Catalogues, missing, differing);
    EXPECT_TRUE(missing.empty()) << Lines(missing);
    EXPECT_TRUE(differing.empty()) << Lines(differing);
}

} // namespace
} // namespace kq::test
