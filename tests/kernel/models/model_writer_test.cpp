/*
 * Saves small models through the global gFile and compares what is written with literal script
 * text, with the binary form of the same save, and with the model that comes back when the file is
 * run. The fixture gives each test a new TFile and a sandbox folder; its helpers open a file, run
 * the given writes and return the statements. The later tests save in the middle of a run and
 * check that clock, waiting statements, statistics and random streams go on from where they stood.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kernel/base/program_folder.h"
#include "kernel/script/binary_script.h"
#include "kernel/script/script_reader.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/models/model_file.h"
#include "kernel/models/model_writer.h"
#include "kernel/stochastics/random_streams.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/model_script_fixture.h"
#include "tests/kernel/script/script_statements.h"

namespace kq {
namespace {

// Wraps the script fixture with a file to write to and a folder to write in. Helpers take the
// writes as a callable, so that one save can be run in text and in binary form and the two results
// compared.
class ModelWriterTest : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        // The call hands back the services installed until now; they are kept so that TearDown can
        // put them back.
        savedViews_ = InstallViewServices(nullptr);
        // A setting made on the file by one test, such as Intermediate, ends with this object and
        // does not reach the next test.
        gFile = std::make_unique<TFile>();
        sandbox_ = std::make_unique<TFileSandbox>("kq_writer_");
    }
    void TearDown() override {
        // Undoes SetUp in reverse. Replacing gFile destroys the file object of the test first,
        // while the sandbox folder is still there.
        gFile = std::make_unique<TFile>();
        sandbox_.reset();
        InstallViewServices(std::move(savedViews_));
        ModelScriptTest::TearDown();
    }

    std::string PathOf(const std::string& name) const { return sandbox_->PathOf(name); }

    // The text lines that Write produces, each line's own line breaks kept.
    template <typename TWrite> std::string TextOf(TWrite write) {
        // Reads the statements from Lines before the file is closed, so nothing has to be read
        // from disk. Lines is emptied before the writes and again before CloseFile, so that one
        // call leaves no statements for the next. Suits writes small enough to stay in Lines as a
        // whole.
        gFile->OpenFile(PathOf("out.mod"));
        gFile->Lines.clear();
        write();
        std::string text;
        for (const std::string_view line : gFile->Lines) {
            text += line;
            // A plain line feed ends each statement here, while breaks inside a statement stay CR
            // LF. Expected texts can therefore tell the two apart.
            text += "\n";
        }
        gFile->Lines.clear();
        gFile->CloseFile();
        return text;
    }

    // The text form of the call that Write writes.
    template <typename TWrite> static std::string CallText(TWrite write) {
        TTextStatements out;
        write(out);
        return std::string(out.Written());
    }

    // The statements that Write produces in binary mode, read back and rendered as script text.
    template <typename TWrite> std::vector<std::string> BinaryOf(TWrite write) {
        // The file must be closed before it is read, as BinaryStatements gets only its path.
        gFile->StartFileSave(PathOf("out.bin"));
        write();
        gFile->CloseFile();
        return testing::BinaryStatements(interpreter, PathOf("out.bin"));
    }

    std::string Render(const TScriptNode* tree) const { return testing::RenderTree(interpreter, tree); }

    // Tree as NodeToText renders it, with the Concat and Char calls of escaped texts replaced by the
    // text they yield.
    std::string RenderFolded(TScriptNode* tree) {
        // Walks the tree from the top and folds at each level, so an escaped text deep inside a
        // call is found too.
        const std::string name = interpreter.FunctionName(tree->FunctionId);
        // Numbers, texts, variables and calls without parameters have nothing to fold.
        if ((tree->Flags & (kNodeNumber | kNodeText | kNodeVariable)) != 0 || tree->Params.empty())
            return Render(tree);
        // The text form has to spell some characters as calls, so a text O[1 arrives as
        // Concat([O],Char(91),[1]). Evaluating the call gives [O[1], the same as a plain text node
        // would show, and the two forms can be compared as strings.
        if (name == "Concat" || name == "Char") {
            std::string text;
            interpreter.EvaluateGuarded(tree, text);
            return "[" + text + "]";
        }
        std::string text = name + "(";
        for (std::size_t i = 0; i < tree->Params.size(); ++i)
            text += (i > 0 ? "," : "") + RenderFolded(tree->Params[i]);
        return text + ")";
    }

    // The statements of a text file compiled and rendered as the binary reader renders its trees.
    std::vector<std::string> CompiledStatements(const std::string& text) {
        // The callback replaces the plain rendering, so that compiled text and binary statements
        // differ only where their content does.
        return testing::CompiledStatements(interpreter, text,
                                           [this](TScriptNode* tree) { return RenderFolded(tree); });
    }

    // Model: Source (with the leaf Part inside) and Sink, whose mother Queue lies outside the model.
    void BuildSmallModel() {
        // Queue is made under the main root and not under Model. A save therefore has to list its
        // atom file and name it in a reference, where Source and Part can use BaseClass.
        queue = Make(Sim->Handler.MainRoot, "Queue");
        Sim->Handler.SetAttributeCount(*queue, 1, "cap");
        source = Make(Model, "Source");
        part = Make(source, "Part");
        sink = Sim->CreateAtom(queue, Model, "Sink", false, {}, false, nullptr, false);
        SetChannelCount(*source, 0, 1);
        SetChannelCount(*sink, 1, 0);
        ConnectChannels(source, 1, sink, 1);
        // One closed side is enough for the statement int019(0,1) to appear for Sink.
        sink->InputsOpen = false;
        TAtomHandler::SetLocation(*source, 1, 2.5, 0, 0);
        source->EditRare().Info = "source [one]";
        source->EditRare().Labels = ">kind:1.";
        // Appears in int023 as one number with red in the lowest byte and green in the next: 255 +
        // 127 * 256 = 32767, where half of 255 is cut to 127.
        source->Color = {1, 0.5f, 0};
        Sim->Handler.SetAttributeCount(*source, 2, "");
        Sim->Handler.SetAttributeName(*source, 1, "rate");
        Sim->Handler.SetAttributeName(*source, 2, "note");
        source->Attributes[0]->Value = 2.5;
        // This flag decides between SetAtt and SetTextAtt in the saved text.
        source->Attributes[1]->IsNumber = false;
        source->Attributes[1]->Expr.Text = "hi";
        Code(source, TAtomTrigger::OnEvent, "Stop");
        Code(source, TAtomTrigger::OnInit, "Stop");
        Sim->Handler.SetTableSize(*part, 2, 1);
        Sim->Handler.SetCell(*part, 1, "x", 0, 1);
        Sim->Time = 100;
        // An event is saved with the time still to go: 120 - 100 gives int006(20,7,3,2,5), where 7
        // is the id of Sink and 5 the id of Source.
        Sim->EventList.AddEvent(sink, 3, 120, 2, source);
    }

    // Set by BuildSmallModel and null in tests that do not call it. Some tests declare locals of
    // the same name, which hide these.
    TAtom* queue = nullptr;
    TAtom* source = nullptr;
    TAtom* part = nullptr;
    TAtom* sink = nullptr;

private:
    std::unique_ptr<ViewServices> savedViews_;
    std::unique_ptr<TFileSandbox> sandbox_;
};

TEST_F(ModelWriterTest, SmallModelFile) {
    BuildSmallModel();
    const std::string ids = std::to_string(source->ID) + std::to_string(part->ID) + std::to_string(sink->ID);
    // The expected text holds these ids as literal digits. They follow from the order in which
    // atoms are created, so an atom added earlier in the setup stops the test here with a clear
    // message.
    ASSERT_EQ(ids, "567");
    const std::string text = TextOf([&] {
        gFile->SaveModel(Model, false);
        gFile->SaveFinish("SaveFinish");
    });
    // Atoms come in tree order, a child directly behind its container, then the connections, then
    // the events. Part is the last child of Source, so an Up; follows it and Sink can be created
    // in Up(s). The raw string is interrupted at the table columns because a raw literal cannot
    // spell the CR LF breaks inside them as escapes.
    EXPECT_EQ(text, R"(int011;
int023atm(pdir([atoms\Queue.atm]),[Queue]);
int012;


{Atom: Source}

sets;
CreateAtom(BaseClass, s, [], 1);
Set(onInit,[Stop]);
int023([Source],32767,1226);
Version := 0;
SetTreeIcon([]);
Set(Info,[source [one]]);
Set(DdbRec,[>kind:1.]);
SetChannels(0,1);
int001(5);
int013(1,0, 1, 1, 0,0, [], []);
SetLoc(1, 2.5, 0);
SetSize(1, 1, 1);
LockPosition(0);
LockSize(0);
DisableIconRotation(0);
CreateAttributes(2);
SetAttributeName(r(1), [rate]);
SetAttributeName(r(2), [note]);
SetAtt(r(1), 2.5);
SetTextAtt(r(2), [hi]);
int024;
Set(onEvent, [Stop]);
SetStatus(0);
int018;


{Atom: Part}

sets;
CreateAtom(BaseClass, s, [], 1);
int023([Part],0,1226);
Version := 0;
SetTreeIcon([]);
int001(6);
SetSize(1, 1, 1);
LockPosition(0);
LockSize(0);
DisableIconRotation(0);
int024;
SetTable(2, 1);
int015(0, 64, [ )"
                    "\r\n1\r\n2\r\n]);\n"
                    R"(int015(1, 64, [1)"
                    "\r\nx\r\n \r\n]);\n"
                    R"(SetStatus(0);
int018;
Up;


{Atom: Sink}

sets;
int010(AtomByName([Queue], Main));
CreateAtom(AtomByName([Queue], Main), Up(s), [], 1);
int023([Sink],0,1226);
Version := 0;
SetTreeIcon([]);
SetChannels(1,0);
int019(0,1);
int001(7);
int013(1,0, 1, 1, 0,0, [], []);
SetSize(1, 1, 1);
LockPosition(0);
LockSize(0);
DisableIconRotation(0);
int024;
SetStatus(0);
int018;
Up;
int014(1,5,1,7,0);
int006(20,7,3,2,5);
int007;
)");
}

// The lines of Text that begin with Prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    // Works on physical lines: a statement with a line feed inside is cut there, and only its
    // first part is returned.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.starts_with(prefix)) lines.push_back(line);
        // Without a final line feed find gives npos. The substr above then takes the rest of the
        // text, and the start set here ends the loop.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST_F(ModelWriterTest, UpLinesClimbToTheContainerOfTheNextAtom) {
    struct TCase {
        bool laterSibling;
        int ups;
    };
    // The tree is Model, A, B, Leaf. Leaf is last in B and B is last in A, which gives two Up
    // lines. A third follows only if A is last in Model; with a later sibling it is left out, as
    // that sibling is created in Up(s).
    for (const TCase c : {TCase{false, 3}, TCase{true, 2}}) {
        TAtom* a = Make(Model, "A");
        TAtom* leaf = Make(Make(a, "B"), "Leaf");
        if (c.laterSibling) Make(Model, "Later");
        // Makes Model the root of the walk for the single SaveAtom call, so that the climb is
        // counted up to it.
        const TTreeWalkRootScope root(Model);
        const std::string text = TextOf([&] { gFile->SaveAtom(leaf); });
        EXPECT_EQ(LinesStartingWith(text, "Up;").size(), static_cast<std::size_t>(c.ups)) << c.laterSibling;
        EXPECT_EQ(LinesStartingWith(text, "CreateAtom").front(), "CreateAtom(BaseClass, s, [], 1);");
        // Empties Model but keeps it, so the next case starts from the same root.
        Sim->DestroyAtom(Model, true);
    }
}

// Each atom's mother reference names the mother as it is at the save, after every change since the
// save before: the references are written from a text kept for the last mother's name.
TEST_F(ModelWriterTest, MotherReferencesFollowChangesBetweenSaves) {
    TAtom* lib = Make(Sim->Handler.MainRoot, "Lib");
    TAtom* shelf = Make(Sim->Handler.MainRoot, "Shelf");
    TAtom* queue = Make(lib, "Queue");
    TAtom* other = Make(Sim->Handler.MainRoot, "Other");
    // The first atom of the model has Queue as its mother; the cases below change that mother and
    // not this atom.
    Sim->CreateAtom(queue, Model, "A", false, {}, false, nullptr, false);
    struct TCase {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> references; // of the atoms of the model in order
    };
    // The cases build on each other, as nothing is reset between them: their order counts, and the
    // references list what must hold after the changes so far. The rename to Quaue has the same
    // length, so a kept text compared by length alone would stay stale. In the last case two
    // different mothers carry the same name.
    const TCase cases[] = {
        {"none", [] {}, {"AtomByName([Queue], Main)"}},
        {"mother renamed, same length", [&] { RenameAtom(*queue, "Quaue"); }, {"AtomByName([Quaue], Main)"}},
        {"mother renamed", [&] { RenameAtom(*queue, "Queue2"); }, {"AtomByName([Queue2], Main)"}},
        {"container of the mother renamed", [&] { RenameAtom(*lib, "Library"); }, {"AtomByName([Queue2], Main)"}},
        {"mother moved",
         [&] {
             // The mother changes its container but not its name. The reference holds the name
             // only, so its text stays the same.
             UnlinkChild(*lib, *queue);
             AppendChild(*shelf, *queue);
         },
         {"AtomByName([Queue2], Main)"}},
        {"an atom of another mother",
         [&] { Sim->CreateAtom(other, Model, "B", false, {}, false, nullptr, false); },
         {"AtomByName([Queue2], Main)", "AtomByName([Other], Main)"}},
        {"other mother renamed to a text with a bracket",
         [&] { RenameAtom(*other, "O[1"); },
         {"AtomByName([Queue2], Main)", "AtomByName(Concat([O],Char(91),[1]), Main)"}},
        {"first mother renamed to the other's name",
         [&] { RenameAtom(*queue, "O[1"); },
         {"AtomByName(Concat([O],Char(91),[1]), Main)", "AtomByName(Concat([O],Char(91),[1]), Main)"}},
    };
    for (const TCase& c : cases) {
        c.apply();
        const std::string text = TextOf([&] { gFile->SaveModel(Model, false); });
        std::vector<std::string> int010, creations;
        for (const std::string& reference : c.references) {
            int010.push_back("int010(" + reference + ");");
            creations.push_back("CreateAtom(" + reference + ", ");
        }
        EXPECT_EQ(LinesStartingWith(text, "int010"), int010) << c.change;
        std::vector<std::string> created = LinesStartingWith(text, "CreateAtom");
        // Behind the reference a CreateAtom line goes on with the place, s or Up(s), which is not
        // tested here. Each line is cut to the length of its expected beginning. A wrong number of
        // lines still fails the comparison below.
        for (std::size_t i = 0; i < created.size() && i < creations.size(); ++i)
            created[i].resize(std::min(created[i].size(), creations[i].size()));
        EXPECT_EQ(created, creations) << c.change;
    }
}

// Atoms of one mother in a row: most of each one's block is copied from the one before. Each value
// that the copied statements follow from, changed in the third of four atoms alone, shows in its
// block; the blocks before stay as they were.
TEST_F(ModelWriterTest, CopiedStatementsFollowEveryValueTheyComeFrom) {
    TAtom* queue = Make(Sim->Handler.MainRoot, "Queue");
    TAtom* other = Make(Sim->Handler.MainRoot, "Other");
    struct TCase {
        const char* change;
        std::function<void(TAtom&)> apply;
        const char* line;        // in the changed atom's block
        TAtom* mother = nullptr; // of the changed atom, when not Queue
        bool noMother = false;
    };
    // Each case names one line that must show up in the block of the changed atom. Angles are held
    // in radians and written in degrees, so pi becomes 180. A red of 1 becomes 255. A null mother
    // is written as BaseClass.
    const TCase cases[] = {
        {"none", [](TAtom&) {}, "int023([e],0,1226);"},
        {"name", [](TAtom& b) { RenameAtom(b, "f"); }, "{Atom: f}"},
        {"name in int023", [](TAtom& b) { RenameAtom(b, "f"); }, "int023([f],0,1226);"},
        {"another mother", [](TAtom&) {}, "int010(AtomByName([Other], Main));", other},
        {"no mother", [](TAtom&) {}, "CreateAtom(BaseClass, Up(s), [], 1);", nullptr, true},
        {"onInit", [&](TAtom& b) { Code(&b, TAtomTrigger::OnInit, "Stop"); }, "Set(onInit,[Stop]);"},
        {"colour", [](TAtom& b) { b.Color.R = 1; }, "int023([e],255,1226);"},
        {"draw flags", [](TAtom& b) { b.DrawFlags = 3; }, "int023([e],0,3);"},
        {"version", [](TAtom& b) { b.Version = 2.5; }, "Version := 2.5;"},
        {"tree icon", [](TAtom& b) { b.EditRare().TreeIconSource = "Red"; }, "SetTreeIcon(Red);"},
        {"tree icon text", [](TAtom& b) { b.EditRare().TreeIconSource = "{x}"; }, "SetTreeIcon([{x}]);"},
        {"speed", [](TAtom& b) { b.Speed.X = 1; }, "SetSpeed(1, 0, 0);"},
        {"speed change", [](TAtom& b) { b.SpeedChange.Y = 2; }, "SetSpeedChange(0, 2, 0);"},
        {"location", [](TAtom& b) { b.Location.Z = 3; }, "SetLoc(0, 0, 3);"},
        {"size", [](TAtom& b) { b.Size.Y = 2; }, "SetSize(1, 2, 1);"},
        {"translation", [](TAtom& b) { b.Translation.X = 4; }, "SetTranslation(4, 0, 0);"},
        {"rotation as", [](TAtom& b) { b.RotationAs = std::numbers::pi; }, "Set(RotationAs, 180);"},
        {"rotation ac", [](TAtom& b) { b.RotationAc = std::numbers::pi; }, "Set(RotationAc, 180);"},
        {"rotation speed as", [](TAtom& b) { b.RotationSpeedAs = std::numbers::pi; },
         "Set(RotationSpeedAs, 180);"},
        {"rotation speed ac", [](TAtom& b) { b.RotationSpeedAc = std::numbers::pi; },
         "Set(RotationSpeedAc, 180);"},
        {"lock position", [](TAtom& b) { b.LockPosition = true; }, "LockPosition(1);"},
        {"lock size", [](TAtom& b) { b.LockSize = true; }, "LockSize(1);"},
        {"icon rotation", [](TAtom& b) { b.NoIconRotation = true; }, "DisableIconRotation(1);"},
        {"status", [](TAtom& b) { b.Status = 4; }, "SetStatus(4);"},
        // Only a name the script gave as an expression is written as one; a text stays a text,
        // whatever its extension.
        {"attached file", [&](TAtom& b) { Sim->Handler.SetAttachedFileName(b, "data.txt"); },
         "SetAttachedFileName([data.txt]);"},
        {"attached file like a call",
         [&](TAtom& b) { Sim->Handler.SetAttachedFileName(b, "PDir([data.txt])"); },
         "SetAttachedFileName([PDir([data.txt])]);"},
        {"attached file ending in )", [&](TAtom& b) { Sim->Handler.SetAttachedFileName(b, "notes.(v2)"); },
         "SetAttachedFileName([notes.(v2)]);"},
        {"attached file expression",
         [&](TAtom& b) { Sim->Handler.SetAttachedFileName(b, "PDir([data.txt])", true); },
         "SetAttachedFileName(PDir([data.txt]));"},
        {"a child", [&](TAtom& b) { Make(&b, "c"); },
         "int018;\n\n\n{Atom: c}\n\nsets;\nCreateAtom(BaseClass, s, [], 1);"},
        {"last in its container",
         [&](TAtom& b) {
             // Two children, so that the second is the last in its container and has to write its
             // own Up; behind statements that could be copied from the first.
             Sim->CreateAtom(queue, &b, "d", false, {}, false, nullptr, false);
             Sim->CreateAtom(queue, &b, "d", false, {}, false, nullptr, false);
         },
         "int018;\nUp;"},
        {"table", [&](TAtom& b) { Sim->Handler.SetTableSize(b, 1, 1); }, "SetTable(1, 1);"},
        {"an attribute", [&](TAtom& b) { Sim->Handler.SetAttributeCount(b, 1, "x"); },
         "CreateAttributes(1);"},
    };
    for (const TCase& c : cases) {
        // Two atoms go before the changed one and one after it, four with the same name e, so that
        // each has a neighbour like itself to copy from.
        for (int i = 0; i < 2; ++i)
            Sim->CreateAtom(queue, Model, "e", false, {}, false, nullptr, false);
        TAtom* const mother = c.noMother ? nullptr : c.mother != nullptr ? c.mother : queue;
        TAtom* b = Sim->CreateAtom(mother, Model, "e", false, {}, false, nullptr, false);
        Sim->CreateAtom(queue, Model, "e", false, {}, false, nullptr, false);
        // Saved after the atoms are made and before the change, so that the two texts can differ
        // only through what the case does.
        const std::string before = TextOf([&] { gFile->SaveModel(Model, false); });
        c.apply(*b);
        const std::string text = TextOf([&] { gFile->SaveModel(Model, false); });
        // Skips two blocks headed e and takes the next heading whatever its name, because some
        // cases rename the third atom to f.
        const std::size_t third =
            text.find("\n\n\n{Atom: ", text.find("{Atom: e}", text.find("{Atom: e}") + 1));
        ASSERT_NE(third, std::string::npos) << c.change;
        // Compares the text from its start to the third block, including the resource lines. Both
        // saves see the same mothers, since the atoms were created before the first one.
        EXPECT_EQ(text.substr(0, third), before.substr(0, third)) << c.change;
        // The block ends at the next heading named e, which is the fourth atom. Children named c
        // or d therefore count as part of it. Searching from third + 1 keeps the heading of the
        // block itself from matching.
        const std::string block = text.substr(third, text.find("\n\n\n{Atom: e}", third + 1) - third);
        EXPECT_NE(block.find(c.line), std::string::npos) << c.change << "\n" << block;
        Sim->DestroyAtom(Model, true);
    }
}

TEST_F(ModelWriterTest, OpenFlagsOfAtomAndChannels) {
    struct TCase {
        bool inputsOpen, outputsOpen, inOpen, outOpen;
        std::vector<std::string> int019, int013;
    };
    // int019 gives inputs and outputs of the atom and is written when one of them is closed. In
    // int013 the third and fourth numbers are the open flags of the channel: In open and Out
    // closed gives 1, 0. The last case has no linked channel, so closed outputs show up in int019
    // alone.
    const TCase cases[] = {
        {true, true, true, false, {}, {"int013(1,0, 1, 0, 0,0, [], []);"}},
        {false, true, false, true, {"int019(0,1);"}, {"int013(1,0, 0, 1, 0,0, [], []);"}},
        {true, false, true, true, {"int019(1,0);"}, {}},
    };
    for (const TCase& c : cases) {
        TAtom* atom = Make(Model, "Gate");
        SetChannelCount(*atom, 1, 1);
        atom->InputsOpen = c.inputsOpen;
        atom->OutputsOpen = c.outputsOpen;
        atom->Channels[0].InOpen = c.inOpen;
        atom->Channels[0].OutOpen = c.outOpen;
        // Channel records are written only when one of them is linked, named or styled.
        if (!c.int013.empty()) ConnectChannels(atom, 1, Make(Model, "Peer"), 0);
        const std::string text = TextOf([&] { gFile->SaveAtom(atom); });
        EXPECT_EQ(LinesStartingWith(text, "int019"), c.int019);
        EXPECT_EQ(LinesStartingWith(text, "int013"), c.int013);
        Sim->DestroyAtom(Model, true);
    }
}

TEST_F(ModelWriterTest, AttributesOfAnAtomAndOfItsMother) {
    TAtom* mother = Make(Sim->Handler.MainRoot, "Mother");
    Sim->Handler.SetAttributeCount(*mother, 2, "");
    Sim->Handler.SetAttributeName(*mother, 1, "speed");
    Sim->Handler.SetAttributeName(*mother, 2, "label");
    TAtom* atom = Sim->CreateAtom(mother, Model, "Child", false, {}, false, nullptr, false);
    // Four attributes in all: the first two come from Mother, the other two are the atom's own.
    Sim->Handler.SetAttributeCount(*atom, 4, "");
    // Gives the attribute that Mother calls label another name, which makes the save write a name
    // for it.
    Sim->Handler.SetAttributeName(*atom, 2, "title");
    Sim->Handler.SetAttributeName(*atom, 3, "extra");
    Sim->Handler.SetAttributeName(*atom, 4, "note");
    atom->Attributes[1]->IsNumber = false;
    atom->Attributes[3]->IsNumber = false;
    atom->Attributes[0]->Inherited = true;
    atom->Attributes[2]->Shared = true;
    // Collects the lines by prefix, in the order of the prefixes and not of the text. SetAtt is
    // also the beginning of SetAttributeName, so lines already taken are skipped.
    const auto statements = [&](const std::string& text) {
        std::vector<std::string> lines;
        for (const char* prefix : {"CreateAttributes", "SetAttributeName", "SetAtt", "SetTextAtt", "int020"})
            for (const std::string& line : LinesStartingWith(text, prefix))
                if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
        return lines;
    };
    // CreateAttributes counts the atom's own attributes only, 4 - 2 = 2, and r(n) counts on from
    // those of the mother: r(1) is attribute 3. In int020 the second number is the inherited flag
    // and the third the shared flag.
    const std::vector<std::string> normal = {
        "CreateAttributes(2);",
        "SetAttributeName(2, [title]);",
        "SetAttributeName(r(1), [extra]);",
        "SetAttributeName(r(2), [note]);",
        "SetAtt(r(1), 0);",
        "SetTextAtt(r(2), []);",
        "int020(1, 1, 0);int020(r(1), 0, 1);",
    };
    EXPECT_EQ(statements(TextOf([&] { gFile->SaveAtom(atom); })), normal);
    // An intermediate save writes a name for each of the four attributes under its full number, so
    // extra stands as 3 and not as r(1). No attribute values are among its statements.
    const std::vector<std::string> intermediate = {
        "CreateAttributes(2);",          "SetAttributeName(1, [speed]);", "SetAttributeName(2, [title]);",
        "SetAttributeName(3, [extra]);", "SetAttributeName(4, [note]);",  "int020(1, 1, 0);int020(3, 0, 1);",
    };
    EXPECT_EQ(statements(TextOf([&] {
                  // Stays set after the call, so the normal form has to be tested first; TearDown
                  // replaces the file.
                  gFile->Intermediate = true;
                  gFile->SaveAtom(atom);
              })),
              intermediate);
}

TEST_F(ModelWriterTest, ConnectionsAreWrittenOnceAndEventsWithTheirDelay) {
    TAtom* low = Make(Model, "Low");
    TAtom* high = Make(Model, "High");
    SetChannelCount(*low, 1, 1);
    SetChannelCount(*high, 1, 1);
    ConnectChannels(low, 1, high, 1);
    ConnectChannels(high, 1, low, 1);
    // Shows up as the last number of int014 for the link into High; the link back into Low ends in
    // 0.
    SetInputListening(high, 1, true);
    const std::string fromLow = TextOf([&] { gFile->SaveAtomConnect(low); });
    const std::string fromHigh = TextOf([&] { gFile->SaveAtomConnect(high); });
    const std::string l = std::to_string(low->ID);
    const std::string h = std::to_string(high->ID);
    // Both links come out with Low, and High writes none. Written by both sides, they would be
    // made twice when the file runs.
    EXPECT_EQ(fromLow, "int014(1," + l + ",1," + h + ",1);\nint014(1," + h + ",1," + l + ",0);\n");
    EXPECT_EQ(fromHigh, "");

    // A link through channel 0 is written from both sides.
    TAtom* other = Make(Model, "Other");
    ConnectChannels(other, 0, low, 1);
    EXPECT_EQ(LinesStartingWith(TextOf([&] { gFile->SaveAtomConnect(low); }), "int014(0"),
              std::vector<std::string>{"int014(0," + std::to_string(other->ID) + ",1," + l + ",0);"});

    Sim->Time = 100;
    Sim->EventList.AddEvent(high, 7, 120, 0, nullptr);
    Sim->EventList.AddEvent(high, 8, 100.5, -1, low);
    Sim->EventList.AddEvent(low, 9, 101, 0, nullptr);
    // Only the events of High are written, the earliest first, although they were added the other
    // way round. The delays are 100.5 - 100 = 0.5 and 120 - 100 = 20. Where an event has no second
    // atom its id is written as 0.
    EXPECT_EQ(TextOf([&] { gFile->SaveAtomEvents(high); }),
              "int006(0.5," + h + ",8,-1," + l + ");\nint006(20," + h + ",7,0,0);\n");
}

TEST_F(ModelWriterTest, ExperimentSettings) {
    TAtom* experiment = Make(Model, "Experiment");
    // Before an experiment atom is set, nothing is written.
    EXPECT_EQ(TextOf([&] { gFile->SaveExperimentSettings(); }), "");
    gExperimentAtom = TAtomRef(experiment);
    Sim->Handler.SetAttributeCount(*experiment, 3, "");
    Sim->Handler.SetAttributeName(*experiment, 1, "NrStatCols");
    // The number of columns to save comes from NrStatCols, and 1.6 counts as 2. Of the three
    // columns of the table two are written, which gives int032(1, 1, 2) and two int033 lines.
    experiment->Attributes[0]->Value = 1.6;
    experiment->Attributes[2]->IsNumber = false;
    experiment->Attributes[2]->Expr.Text = "runs [a]";
    Sim->Handler.SetTableSize(*experiment, 1, 3);
    Sim->Handler.SetCell(*experiment, 1, "v", 0, 1);
    // The child named Scenarios supplies the second table. Its cell has an empty text and the
    // number 4, so the number is written: [4].
    TAtom* scenarios = Make(experiment, "Scenarios");
    Sim->Handler.SetTableSize(*scenarios, 1, 1);
    Sim->Handler.SetCell(*scenarios, 1, "", 4, 1);
    // The second attribute is neither named nor given a value, and no statement is written for it.
    // Paired brackets inside a text, as in runs [a], need no escaping.
    EXPECT_EQ(TextOf([&] { gFile->SaveExperimentSettings(); }),
              "int032(1, 1, 2);\nint033(1, 1, 1, [v]);\nint033(1, 1, 2, []);\n"
              "int032(2, 1, 1);\nint033(2, 1, 1, [4]);\n"
              "int034;\nSetAtt(1, 1.6);\nSetTextAtt(3, [runs [a]]);\n");
}

TEST_F(ModelWriterTest, ResourceCallTexts) {
    ViewServices& views = Views();
    TSpriteInfo sprite;
    sprite.Mode = 2;
    // A path below the program folder is written relative to it through pdir, while the path of
    // the icon outside it stays whole.
    sprite.FileName = ProgramFolder() + "pics/mask.bmp";
    sprite.Setting1 = 3;
    sprite.Setting2 = 4;
    const std::int32_t icon = views.Icons2D().AddIcon("/data/pic.bmp", "Pic", sprite);
    EXPECT_EQ(CallText([&](TTextStatements& out) { IconCall(out, icon, "  "); }),
              " RegisterIcon([/data/pic.bmp], [Pic]\r\n  , 1, \r\n  2, "
              "\r\n  pdir([pics/mask.bmp])\r\n  , 3\r\n  , 4)");
    // A number without a registered icon gives 0 instead of a call.
    EXPECT_EQ(CallText([&](TTextStatements& out) { IconCall(out, icon + 1, "  "); }), "0");
    // Without sprite data the call ends after the name; mode, mask and settings are left out.
    const std::int32_t plain = views.Icons2D().AddIcon("/data/b.bmp", "B", TResourceExtraInfo{});
    EXPECT_EQ(CallText([&](TTextStatements& out) { IconCall(out, plain, "    "); }),
              " RegisterIcon([/data/b.bmp], [B]\r\n    )");
    const std::int32_t texture = views.Textures().AddTexture("/t.bmp", "T", 64, 32, 1, 0);
    EXPECT_EQ(CallText([&](TTextStatements& out) { TextureCall(out, texture, " "); }),
              "RegisterTexture([/t.bmp], [T], \r\n 64, 32, \r\n 1, 0)");
    const std::int32_t model = views.Models3D().AddModel("/m.3ds", "M", TModelTransformation{});
    EXPECT_EQ(CallText([&](TTextStatements& out) { Model3DCall(out, model, "  "); }),
              "RegisterModel3D([/m.3ds], [M],\r\n  0, 0, 0,\r\n  1, 1, 1,\r\n  0, 0, 0)");
    // No sound has been registered by this test, so the call becomes 0 as with the icon.
    EXPECT_EQ(CallText([&](TTextStatements& out) { SoundCall(out, 1); }), "0");

    TAtom* atom = Make(Model, "Shown");
    atom->Icon = icon;
    atom->EditRare().Models3D = {0, model};
    const std::string text = TextOf([&] { gFile->SaveAtom(atom); });
    // The calls tested alone above must also appear inside the statements of an atom that uses the
    // resources.
    EXPECT_NE(text.find("Set(Icon(a), \r\n RegisterIcon("), std::string::npos) << text;
    EXPECT_NE(text.find("AddModel3D(\r\nRegisterModel3D([/m.3ds], [M],\r\n  0, 0, 0,"), std::string::npos)
        << text;
}

TEST_F(ModelWriterTest, AnyTextReadsBackUnchanged) {
    const std::string texts[] = {
        "plain",
        "",
        "[",
        "]",
        "a]b[c",
        "]];Stop;[[",
        "x}y{{z}}",
        "tab\there",
        "l1\r\nl2",
        "[[nested]]",
        std::string(600, '['),
    };
    TAtom* atom = Make(Model, "Target");
    for (const std::string& text : texts) {
        // First the constant alone: evaluated as script it must give the text back.
        EXPECT_EQ(Run(ScriptTextConstant(text)).Text, text);
        if (text.empty()) continue; // an empty text writes no statement
        atom->EditRare().Info = text;
        atom->EditRare().Labels = text;
        const std::string written = TextOf([&] { gFile->SaveAtom(atom); });
        const std::vector<std::string> info = LinesStartingWith(written, "Set(Info,");
        // Asserted because front() is used below. It also shows that the statement starts once
        // only, whatever Stop; or brackets the text holds.
        ASSERT_EQ(info.size(), 1u) << text;
        // Emptied so that the text found afterwards can only come from the statement.
        atom->EditRare().Info.clear();
        SetLastAtom(atom);
        // Runs the first physical line alone. For l1 CR LF l2 this works only because the break is
        // not written raw into the statement, where it would cut the line in two.
        interpreter.ExecuteTextSection(info.front(), "");
        EXPECT_EQ(atom->Rare().Info, text);
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{}) << text;
    }
}

TEST_F(ModelWriterTest, ANameCannotEndItsCommentEarly) {
    // Braces in a name become parentheses, one for one, so the only closing brace is the one that
    // ends the comment.
    EXPECT_EQ(AtomCommentLine("a}b{{c}}"), "{Atom: a)b((c))}");
    TAtom* atom = Make(Model, "Target");
    SetLastAtom(atom);
    // If the brace behind x ended the comment, the rest of the name would be read as script.
    interpreter.ExecuteTextSection(AtomCommentLine("x}Set(Info,[bad]);{{s}}") + "\r\nSet(Info,[good]);", "");
    EXPECT_EQ(atom->Rare().Info, "good");
}

TEST_F(ModelWriterTest, BinaryFormHasTheStatementsOfTheTextForm) {
    BuildSmallModel();
    // Resources included: the binary form saves all that the text form saves.
    ViewServices& views = Views();
    TSpriteInfo sprite;
    sprite.Mode = 1;
    sprite.Setting1 = 3;
    part->Icon = views.Icons2D().AddIcon("/data/pic.bmp", "Pic", sprite);
    part->EditRare().Models3D = {views.Models3D().AddModel("/m.3ds", "M", TModelTransformation{})};
    part->EditRare().Textures = {views.Textures().AddTexture("/t.bmp", "T", 64, 32, 1, 0)};
    // Run once for each form, so both get the same calls in the same order. The root scope is
    // needed because the atoms are saved one by one and not through SaveModel.
    const auto save = [&] {
        const TTreeWalkRootScope root(Model);
        for (TAtom* atom : {source, part, sink})
            gFile->SaveAtom(atom);
        for (TAtom* atom : {source, part, sink})
            gFile->SaveAtomConnect(atom);
        gFile->SaveAtomEvents(sink);
        gFile->SaveFinish("SaveFinish");
    };
    std::vector<std::string> expected = CompiledStatements(TextOf(save));
    // The text form's table columns read back without their line feeds (the reader drops them inside
    // a text constant); the lines split at the carriage returns alone, into the same cells.
    const auto withoutColumnLineFeeds = [](std::vector<std::string> statements) {
        for (std::string& statement : statements)
            if (statement.starts_with("int015(") || statement.starts_with("Int015(")) std::erase(statement, '\n');
        return statements;
    };
    expected = withoutColumnLineFeeds(expected);
    // The binary block gives the tree icon directly after int023, ahead of the resources and Version.
    for (auto icon = expected.begin(); icon != expected.end(); ++icon) {
        if (!icon->starts_with("SetTreeIcon(")) continue;
        // Searches backwards from the icon statement for the nearest Int023, which belongs to the
        // same atom block.
        const auto head =
            std::find_if(std::make_reverse_iterator(icon), expected.rend(),
                         [](const std::string& statement) { return statement.starts_with("Int023("); });
        ASSERT_NE(head, expected.rend());
        // The base of the reverse iterator is the place just behind Int023. Rotating moves the
        // icon statement there and shifts those between by one: Int023, Version, SetTreeIcon
        // becomes Int023, SetTreeIcon, Version. The length does not change, so the loop's iterator
        // stays valid.
        std::rotate(head.base(), icon, icon + 1);
    }
    const std::vector<std::string> binary = withoutColumnLineFeeds(BinaryOf(save));
    // Makes sure that the resources are among the expected statements; otherwise two forms that
    // both lack them would compare as equal.
    for (const char* call : {"Set(Icon(a),RegisterIcon(", "AddModel3D(RegisterModel3D(", "AddTexture("})
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const std::string& statement) {
            return statement.starts_with(call);
        })) << call;
    EXPECT_EQ(binary, expected);
}

// A binary file gets the whole model as a text file does: the model's own statements, then its
// atoms, connections and events; a mid-run save keeps the clock.
TEST_F(ModelWriterTest, SaveModelWritesTheWholeModelInBothForms) {
    BuildSmallModel();
    // A global switch that puts NoUpdateToKQ6 at the top of the save. It is set back below before
    // the checks on the text, so that a failure there does not leave it on.
    gNoModelUpgrade = true;
    const auto save = [&] {
        // The true asks for a save in the middle of a run: it adds the line with the clock and
        // writes attributes under their full numbers, as the check for the name rate shows.
        gFile->SaveModel(Model, true);
        gFile->SaveFinish("SaveFinish");
    };
    const std::vector<std::string> binary = BinaryOf(save);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    const std::string text = TextOf(save);
    gNoModelUpgrade = false;
    EXPECT_TRUE(text.starts_with("NoUpdateToKQ6;\nTime := 100;\nint011;\nint023atm(pdir([atoms\\Queue.atm]),[Queue]);\nint012;\n")) << text;
    EXPECT_NE(text.find("SetAttributeName(1, [rate]);"), std::string::npos);

    // No function int023atm is defined here: the text's line does not compile, and the binary file
    // leaves it out.
    const std::vector<std::string> compiled = CompiledStatements(text);
    // Throws away the errors that compiling the int023atm line has caused.
    TakeErrors();
    // Both lists must have four entries before iterators four places in may be formed.
    ASSERT_GE(binary.size(), 4u);
    ASSERT_GE(compiled.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(binary.begin(), binary.begin() + 4),
              std::vector<std::string>(compiled.begin(), compiled.begin() + 4));
    const auto count = [](const std::vector<std::string>& statements, const std::string& start) {
        return std::count_if(statements.begin(), statements.end(),
                             [&](const std::string& statement) { return statement.starts_with(start); });
    };
    // Counts both spellings of the int names and compares each spelling on its own, so a statement
    // missing on one side is noticed even where the order of the statements is not compared.
    for (const char* start : {"CreateAtom(", "int001(", "Int001(", "int006(", "Int006(", "int014(", "Int014("})
        EXPECT_EQ(count(binary, start), count(compiled, start)) << start;
    // Source, Part and Sink. The fixed number keeps the comparisons above from holding merely
    // because both sides are empty.
    EXPECT_EQ(count(binary, "CreateAtom("), 3);
    EXPECT_EQ(binary.back(), compiled.back());
}

// The CRC-32 of the file at Path.
unsigned long FileCrc(const std::string& path) {
    // Read in binary mode, so that line breaks reach the sum as they stand in the file.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// The bytes of the three saved forms stay as they were when these sums were taken, and each form
// loads back into a model that saves as the same text.
TEST_F(ModelWriterTest, SavedFormsKeepTheirBytes) {
    BuildSmallModel();
    Run("Dim([cls], vbAtom, CreateAtom(Main, Model, [Entity], 1))");
    // Forty atoms of one mother, each with its own location and event: the first lies at 1, 0.5
    // and has its event 11 after the current time.
    Run("Repeat(40, Do(CreateAtom(cls, Model, Concat([e], String(Count, 0, 0))), "
        "SetLoc(Count, 0.5 * Count, 0), CreateEvent(10 + Count, a)))");
    // As the application script does: the mothers' atom files need nothing loaded.
    Run("RegisterFunction([int023atm], [Various], 2, 2, [0], [], [], 0, [Engine])");
    const auto runAll = [&](const std::vector<std::string>& statements) {
        for (const std::string& statement : statements)
            Run(statement);
    };
    const auto save = [&](const std::string& name, int form) {
        const std::string file = "[" + PathOf(name) + "]";
        Run("ReIndex"); // a loaded model's atoms are numbered on from those destroyed before
        // The binary file is put together by separate calls in the order atoms, connections,
        // events, experiment. The other two forms go through SaveModel, with Compressed set to 0
        // or 1 after the file is opened and cleared.
        if (form == 2)
            runAll({"StartFileSave(" + file + ")", "ForAtomTreeUnder(Model, SaveAtom, 0)",
                    "ForAtomTreeUnder(Model, SaveAtomConnect, 0)", "ForAtomTreeUnder(Model, SaveAtomEvents, 0)",
                    "ExperimentSaveSettings", "SaveFinish", "FileClose"});
        else
            runAll({"FileOpen(" + file + ")", "FileClear", "Compressed(" + std::to_string(form) + ")", "SaveModel",
                    "SaveFinish", "FileClose"});
        return FileCrc(PathOf(name));
    };
    const struct {
        const char* Name;
        int Form; // 0 text, 1 compressed text, 2 binary
        unsigned long Crc;
    } forms[] = {{"text.mod", 0, 75363309}, {"compressed.mod", 1, 1585407153}, {"binary.mod", 2, 452794745}};
    // This loop also leaves the three files on disk that the next one loads. The sum of the
    // compressed form covers the bytes that zlib produces, so it can change with the library as
    // well as with the writer.
    for (const auto& form : forms)
        EXPECT_EQ(save(form.Name, form.Form), form.Crc) << form.Name;
    for (const auto& form : forms) {
        // Each form is loaded into an emptied model and saved again as text under another name.
        // text.mod has to stay untouched, as it is what each of the three results is compared
        // with.
        runAll({"DestroyAtom(Model, 1)", "ExecFile([" + PathOf(form.Name) + "])"});
        EXPECT_EQ(save("again.mod", 0), FileCrc(PathOf("text.mod"))) << form.Name;
    }
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(ModelWriterTest, NoFileReportsOnlyWhereAsked) {
    // The file object is new and has not been opened. These two calls then do nothing and report
    // nothing, while SaveWait and SaveFinish report one error each.
    gFile->SaveAtom(Model);
    gFile->SaveExperimentSettings();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    gFile->SaveWait("SaveWait");
    gFile->SaveFinish("SaveFinish");
    EXPECT_EQ(TakeErrors().size(), 2u);
}


TEST_F(ModelWriterTest, ResourceBlockNamesTheAtomFilesOfTheModelTree) {
    // Mothers outside the model are atom files, the nearer one first and each once; picture files
    // are left out.
    TAtom* base = Make(Sim->Handler.MainRoot, "Base Class");
    // Base Class is the mother of Queue, and Queue is the mother of two atoms in the model. The
    // save has to follow the chain of mothers outside the model and still list Queue once.
    TAtom* queueClass = Sim->CreateAtom(base, Sim->Handler.MainRoot, "Queue", false, {}, false, nullptr, false);
    ViewServices& views = Views();
    TAtom* first = Sim->CreateAtom(queueClass, Model, "Queue 1", false, {}, false, nullptr, false);
    // This picture lies below the program folder and the texture further down does not; neither
    // gets a line in the resource block.
    first->Icon = views.Icons2D().AddIcon(ProgramFolder() + "atoms/queue.bmp", "Q", TResourceExtraInfo{});
    Sim->CreateAtom(queueClass, Model, "Queue 2", false, {}, false, nullptr, false);
    Make(Model, "Plain")->EditRare().Textures = {views.Textures().AddTexture("/data/wood.bmp", "Wood", 8, 8, 0, 0)};
    const std::string text = TextOf([&] { gFile->SaveModel(Model, false); });
    // The space behind the opening bracket in the second line is part of the text as written and
    // has to match.
    EXPECT_TRUE(text.starts_with("int011;\n"
                                 "int023atm(pdir([atoms\\Queue.atm]),[Queue]);\n"
                                 "int023atm( pdir([atoms\\Base Class.atm]),[Base Class]);\n"
                                 "int012;\n"))
        << text;
    // An atom without content gives only the two lines that frame the resource block; the atom
    // passed to SaveModel gets no block of its own.
    EXPECT_EQ(TextOf([&] { gFile->SaveModel(Make(Model, "Alone"), false); }), "int011;\nint012;\n");
}

// Two products in a queue wait for the machine, which holds a job; the second has its own OnUser code.
class MidRunSaveTest : public ModelWriterTest {
protected:
    void BuildWaitingLine() {
        MakeBound(Model, "Machine");
        TAtom* queue = MakeBound(Model, "Queue");
        // Keeps the content of the machine at 1, so the condition of both waits is false when they
        // are started.
        Make(AtomByName("Machine"), "Job");
        for (const char* name : {"P1", "P2"}) {
            // The product is made the current atom first, because the waiting statement moves c.
            SetCurrent(Make(queue, name));
            Run("Wait(Content(AtomByName([Machine], Model)) = 0, MoveAtom(c, AtomByName([Machine], Model)))");
        }
        SetCurrent(nullptr);
        Code(AtomByName("P2"), TAtomTrigger::OnUser, "Stop");
        // A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_EQ(TakeErrors(), std::vector<std::string>{});
    }
    TAtom* AtomByName(const std::string& name) const { return FindAtomByName(Model, name); }
    // The model saved as it stands now, emptied, its clock at 0, and the file run.
    void SaveAndReopen() {
        // Writes no waiting statements: tests that need those call SaveWait themselves between
        // SaveModel and SaveFinish.
        gFile->OpenFile(PathOf("line.mod"));
        gFile->Lines.clear();
        gFile->SaveModel(Model, true);
        gFile->SaveFinish("SaveFinish");
        gFile->CloseFile();
        Run("DestroyAtom(Model, 1)");
        // Put back to 0 so that the clock seen after the reload can only come from the file.
        Sim->Time = 0;
        Run("ExecFile([" + PathOf("line.mod") + "])");
    }
};

TEST_F(MidRunSaveTest, WaitingStatementsRunWithTheirAtomsWhenTheFileRuns) {
    BuildWaitingLine();
    gFile->OpenFile(PathOf("line.mod"));
    gFile->Lines.clear();
    gFile->SaveModel(Model, true);
    gFile->SaveWait("SaveWait");
    gFile->SaveFinish("SaveFinish");
    gFile->CloseFile();
    Run("DestroyAtom(Model, 1)");
    Run("ExecFile([" + PathOf("line.mod") + "])");
    ASSERT_EQ(TakeErrors(), std::vector<std::string>{});
    ASSERT_NE(AtomByName("P2"), nullptr);
    // The waiting statement travels in the OnUser code of its atom, so the atom's own code must be
    // back in place once the file has run.
    EXPECT_EQ(AtomByName("P2")->Trigger(TAtomTrigger::OnUser).Text, "Stop");
    // The machine empties: the product that waited last moves in, as it would have without the save.
    Run("DestroyAtom(AtomByName([Job], Model))");
    // Both conditions hold when the retry starts. Once P2 has moved in, the content is 1 again, so
    // P1 stays in the queue as the only entry of the waiting list.
    Sim->RetryWaitingStatements();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    EXPECT_EQ(AtomByName("P2")->Parent, AtomByName("Machine"));
    EXPECT_EQ(AtomByName("P1")->Parent, AtomByName("Queue"));
    ASSERT_EQ(Sim->EventList.WaitingList().size(), 1u);
    EXPECT_EQ(Sim->EventList.WaitingList().front().Atom.Get(), AtomByName("P1"));
}

TEST_F(MidRunSaveTest, OnlyWaitsThatCanBeBroughtBackAreWritten) {
    BuildWaitingLine();
    // This atom waits outside the model, so its statement must not be written.
    SetCurrent(Make(Sim->Handler.MainRoot, "Outside"));
    Run("Wait(0, Stop)");
    SetCurrent(nullptr);
    // Waits without an atom and is written directly, with no detour through OnUser.
    Run("WaitGlobal(0, Stop)");
    // P1 goes and its wait with it. P2 moves up to first place in the queue, which is why its
    // reference starts with Rank(1.
    Run("DestroyAtom(AtomByName([P1], Model))");
    // First child of the second child of the model: Machine was made before Queue, so Queue has
    // rank 2.
    const std::string place = "Rank(1, Rank(2, Model))";
    // Three statements bring one wait back: the waiting statement is put in OnUser, ExecOnUser
    // runs it for that atom, and the atom's own code Stop is set again.
    EXPECT_EQ(TextOf([&] { gFile->SaveWait("SaveWait"); }),
              "Set(OnUser(" + place +
                  "), [Wait(=(Content(AtomByName([Machine],Model)),0),MoveAtom(c,AtomByName([Machine],Model)))]);\n"
                  "ExecOnUser(" + place + ");\n"
                  "Set(OnUser(" + place + "), [Stop]);\n"
                  "WaitGlobal(0,Stop);\n");
}

TEST_F(MidRunSaveTest, CountsAndAverageContentGoOnFromWhereTheyStood) {
    // Since the start of its period at 0 the queue held 30 atom-minutes up to minute 40, then one
    // atom: 0.8 on average at minute 50.
    TAtom* queue = MakeBound(Model, "Queue");
    Make(queue, "P");
    queue->InputCount = 4;
    queue->OutputCount = 3;
    queue->MaxStay = 12;
    // The sum of content times time up to the stamp at 40. From there the content of 1 adds 1 for
    // each minute, so at minute 50 the sum is 40, and 40 / 50 = 0.8.
    queue->ContentIntegral = 30;
    queue->ContentStamp = 40;
    Sim->Time = 50;
    SaveAndReopen();
    ASSERT_EQ(TakeErrors(), std::vector<std::string>{});
    EXPECT_EQ(Sim->Time, 50);
    const std::string queueRef = "AtomByName([Queue], Model)";
    EXPECT_EQ(Value("Input(" + queueRef + ")"), 4);
    EXPECT_EQ(Value("Output(" + queueRef + ")"), 3);
    EXPECT_EQ(Value("MaxStay(" + queueRef + ")"), 12);
    EXPECT_NEAR(static_cast<double>(Value("AvgContent(" + queueRef + ")")), 0.8, 1e-12);
    Sim->Time = 100;
    // By minute 100 one atom has stood 60 minutes since the stamp: (30 + 60) / 100 = 0.9. This
    // fails if the reload starts a new period or loses the sum.
    EXPECT_NEAR(static_cast<double>(Value("AvgContent(" + queueRef + ")")), 0.9, 1e-12);
}

// Every statistic that a model reads of the model atom, of a queue, of the product in it and of a
// machine whose status monitor was switched off, read at the moment of the save and later: the same
// after the file ran. The product's stay counts whole when it leaves after the file ran.
TEST_F(MidRunSaveTest, EveryStatisticGoesOnFromWhereItStood) {
    TAtom* queue = MakeBound(Model, "Queue");
    TAtom* machine = MakeBound(Model, "Machine");
    TAtom* product = Make(Model, "P");
    // Differs from the time of entry into the queue, 30, so that Age and EntryTime cannot be
    // mistaken for one another.
    product->CreationTime = 5;
    Sim->Time = 10;
    Sim->EnableStatusMonitor(queue, true);
    Sim->Time = 15;
    // From 15 on the status times of the machine are no longer kept, and the save has to carry
    // that state over as well.
    Sim->EnableStatusMonitor(machine, false);
    Sim->Time = 20;
    Sim->SetStatus(queue, 3);
    Sim->Time = 30;
    Sim->MoveAtom(product, Model, queue);
    // Set after the move, so that the move does not count on top of these numbers.
    queue->InputCount = 4;
    queue->OutputCount = 3;
    queue->TotalStay = 21;
    queue->MaxStay = 12;
    queue->MaxContent = 2;
    // The product is addressed by its place in the queue, so the same text finds the new atom
    // after the reload.
    const std::string q = "AtomByName([Queue], Model)", p = "First(" + q + ")", m = "AtomByName([Machine], Model)";
    const std::vector<std::string> statistics = {
        "Input(Model)",         "Output(Model)",       "Content(Model)",     "AvgContent(Model)",
        "MaximumContent(Model)", "Age(Model)",         "Input(" + q + ")",   "Output(" + q + ")",
        "AvgContent(" + q + ")", "AvgStay(" + q + ")", "MaxStay(" + q + ")", "MaximumContent(" + q + ")",
        "StatusTime(" + q + ", 0)", "StatusTime(" + q + ", 3)", "EntryTime(" + p + ")", "Age(" + p + ")",
        "StatusTime(" + m + ", 0)", "Age(" + m + ")"};
    // Sets the clock and evaluates each statistic as script. The name is kept with its value, so a
    // mismatch shows which one is off. The clock stays at the time asked for.
    const auto read = [&](double time) {
        Sim->Time = time;
        std::vector<std::pair<std::string, double>> values;
        for (const std::string& statistic : statistics)
            values.emplace_back(statistic, static_cast<double>(Value(statistic)));
        return values;
    };
    const auto atSave = read(50), later = read(100);
    // Reading the later values has left the clock at 100; the save must happen at 50.
    Sim->Time = 50;
    SaveAndReopen();
    ASSERT_EQ(TakeErrors(), std::vector<std::string>{});
    EXPECT_EQ(Sim->Time, 50);
    // Compared without tolerance: the file has to carry the numbers exactly.
    EXPECT_EQ(read(50), atSave);
    EXPECT_EQ(read(100), later);
    // The clock stands at 100 after the last read. The product entered at 30 and so stayed 70: the
    // total is 21 + 70 = 91 over 3 + 1 = 4 atoms that left, and 70 replaces the longest stay of
    // 12.
    Run("MoveAtom(" + p + ", Model)");
    EXPECT_EQ(Value("AvgStay(" + q + ")"), (21 + 70) / 4.0);
    EXPECT_EQ(Value("MaxStay(" + q + ")"), 70);
}

TEST_F(MidRunSaveTest, AnIntermediateSaveBringsTheRandomStreamsBack) {
    // Swaps in a new set of generators for the length of the test. The destructor puts the old set
    // back, also when an assertion ends the test early.
    struct TStreams {
        TStreams() : Saved(std::exchange(gRandomGenerators, std::make_unique<TRandomGeneratorList>(kRandomStreamCount))) {}
        ~TStreams() { gRandomGenerators = std::move(Saved); }
        std::unique_ptr<TRandomGeneratorList> Saved;
    } streams;
    Sim->Time = 100;
    Run("Set(GeneratorSeed(7), 1234)");
    Run("Repeat(5, Uniform(0, 1, 7))");
    // A copy, since the stream itself is changed further down.
    const TRandomGenerator stood = gRandomGenerators->GetStream(7);
    const std::string text = TextOf([&] { gFile->SaveModel(Model, true); });
    EXPECT_TRUE(text.starts_with("Time := 100;\n")) << text;
    // A stream is saved as its seed and the number of draws made. Running the lines sets the seed
    // and draws five times again, which brings the generator to the same state although the first
    // draws were made with Uniform.
    const std::string lines = "Set(GeneratorSeed(7), 1234);\nRepeat(5, Random(1, 7));\n";
    const std::size_t found = text.find(lines);
    ASSERT_NE(found, std::string::npos) << text;
    // No int statement may follow the streams: a statement run after them could draw again and
    // move them on.
    EXPECT_EQ(text.find("int", found), std::string::npos) << "the streams are not written last";
    // A save that is not made in the middle of a run writes no streams.
    EXPECT_EQ(TextOf([&] { gFile->SaveModel(Model, false); }).find("GeneratorSeed"), std::string::npos);

    // Moves the stream away from the saved state, so that the comparison at the end depends on the
    // saved lines.
    Run("Set(GeneratorSeed(7), 99)");
    // Takes the text apart at each semicolon with line feed and runs the statements one by one
    // without their semicolon; start skips both characters.
    for (std::size_t start = 0, end; (end = lines.find(";\n", start)) != std::string::npos; start = end + 2)
        Run(lines.substr(start, end - start));
    const TRandomGenerator& back = gRandomGenerators->GetStream(7);
    // The count of draws is compared too, as the next save would write it.
    EXPECT_EQ(std::tie(back.Seed, back.X, back.Y, back.Z, back.Draws),
              std::tie(stood.Seed, stood.X, stood.Y, stood.Z, stood.Draws));
}

} // namespace
} // namespace kq
