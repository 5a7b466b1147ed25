/*
 * Checks how an atom's attribute list grows, shrinks, is renamed and is searched, and how its
 * attached file name and model slots behave. Each test works on a fresh atom record that the
 * fixture owns, changed through the handler or free functions. Attribute numbers and slots count
 * from 1 in those calls while the vectors count from 0, and a search gives 0 when nothing matches.
 */
#include "kernel/atoms/atom_attributes.h"

#include <gtest/gtest.h>

#include "tests/kernel/atoms/atom_test_fixture.h"
#include "kernel/atoms/atom_table.h"

namespace kq::testing {
namespace {

class AtomAttributesTest : public ::testing::Test {
protected:
    // The atom is in no tree, so nothing else disposes it. Handler is still alive here, as members
    // go after the destructor's body.
    ~AtomAttributesTest() override { Handler.DisposeAtom(Atom); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& attribute : Atom->Attributes)
            names.push_back(attribute->Name);
        return names;
    }

    TAtomHandler Handler;
    TAtom* Atom = NewAtomRecord();
};

TEST_F(AtomAttributesTest, SetAttributeCountKeepsTheFirstAndAddsFreshOnes) {
    Handler.SetAttributeCount(*Atom, 3, "att");
    Handler.SetAttributeName(*Atom, 1, "Speed");
    Atom->Attributes[2]->Value = 5;
    // Gives the third attribute code to own, so that shrinking the list later has a node to
    // release.
    Atom->Attributes[2]->Expr.Code = new TScriptNode;
    TAttribute* kept = Atom->Attributes[0].get();

    // Growing from 3 to 5 must keep the old records themselves, not copies, and the new name goes
    // only to the two added ones.
    Handler.SetAttributeCount(*Atom, 5, "more");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Speed", "att", "att", "more", "more"}));
    EXPECT_EQ(Atom->Attributes[0].get(), kept);
    EXPECT_EQ(Atom->Attributes[2]->Value, 5);
    const TAttribute& fresh = *Atom->Attributes[4];
    EXPECT_TRUE(fresh.IsNumber);
    EXPECT_FALSE(fresh.Shared || fresh.Inherited);
    EXPECT_EQ(fresh.Value, 0);
    EXPECT_EQ(fresh.Expr.Code, nullptr);

    Handler.SetAttributeCount(*Atom, 1, "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Speed"})) << "the others are released with their code";
    EXPECT_EQ(Atom->AttributeCount(), 1);
    Handler.ClearAttributes(*Atom);
    EXPECT_EQ(Atom->AttributeCount(), 0);
}

TEST_F(AtomAttributesTest, SetAttributeNameRefusesIndicesOutsideTheList) {
    Handler.SetAttributeCount(*Atom, 2, "a");
    EXPECT_TRUE(Handler.SetAttributeName(*Atom, 2, "b"));
    // With two attributes these are the number below the first, the one past the last and a
    // negative one.
    for (int index : {0, 3, -1})
        EXPECT_FALSE(Handler.SetAttributeName(*Atom, index, "x")) << index;
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AtomAttributesTest, AttributeIndexByNameIgnoresAsciiCaseOnly) {
    Handler.SetAttributeCount(*Atom, 4, "");
    const char* names[] = {"Speed", "speed", "\xC3\x84rger", "Max Load"};
    for (int i = 0; i < 4; ++i)
        Handler.SetAttributeName(*Atom, i + 1, names[i]);
    struct Case {
        const char* Name;
        int Index;
    };
    // Names that differ only in ASCII case share the first match, so "speed" gives 1 and never 2.
    // The third name starts with a two-byte UTF-8 letter: its other letters match in either case,
    // but the other case of that letter has different bytes and gives 0.
    const Case cases[] = {{"speed", 1},        {"SPEED", 1}, {"max load", 4}, {"\xC3\x84RGER", 3},
                          {"\xC3\xA4rger", 0}, {"Spee", 0},  {"Speeds", 0},   {"", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(AttributeIndexByName(*Atom, c.Name), c.Index) << c.Name;
        EXPECT_EQ(FindAttributeIndex(Atom, c.Name), c.Index) << c.Name;
    }
    EXPECT_EQ(FindAttributeIndex(nullptr, "speed"), 0);
    Handler.ClearAttributes(*Atom);
    EXPECT_EQ(AttributeIndexByName(*Atom, "speed"), 0);
}

TEST_F(AtomAttributesTest, AttachedFileNameAndModelSlots) {
    Handler.SetAttachedFileName(*Atom, "data.txt");
    EXPECT_TRUE(Atom->HasAttachedFile);
    EXPECT_EQ(Atom->Rare().AttachedFileName, "data.txt");
    Handler.SetAttachedFileName(*Atom, "");
    EXPECT_FALSE(Atom->HasAttachedFile);

    EXPECT_EQ(AddAtomModel3D(*Atom, 7), 1);
    EXPECT_EQ(AddAtomModel3D(*Atom, 8), 2);
    // A 0 marks a free slot, so 9 takes slot 1 and the list stays two long.
    Atom->EditRare().Models3D[0] = 0;
    EXPECT_EQ(AddAtomModel3D(*Atom, 9), 1) << "the first free slot";
    EXPECT_EQ(Atom->Rare().Models3D, (RResourceIDs{9, 8}));
}

} // namespace
} // namespace kq::testing
