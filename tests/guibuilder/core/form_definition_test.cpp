// Freeing a form definition leaves nothing that points at it: its parent's children and its
// library's members lose it.

#include <gtest/gtest.h>

#include "guibuilder/core/forms/form_definition.h"

namespace kq::gui {
namespace {

TEST(FormDefinition, AFreedFormLeavesItsParentAndItsLibrary) {
    TFormInfo* holder = NewFormDefinition();
    TFormInfo* form = NewFormDefinition();
    TLibraryRecord library;
    PtrListAdd(library.Members, form);
    form->Library = &library;
    SetEntryParent(form, holder);
    ASSERT_EQ(holder->Children.Count(), 1);
    FreeFormInfo(form);
    EXPECT_EQ(holder->Children.Count(), 0);
    EXPECT_EQ(library.Members.Count(), 0);
    FreeFormInfo(holder);
}

} // namespace
} // namespace kq::gui
