// The 3DS reader on files written by the tests.

#include "importers/3ds/file3ds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>

#include "tests/importers/file3ds_test_support.h"

namespace kq::f3ds {
namespace {

using namespace test;

// The mesh version chunk. It counts only inside the editor chunk 0x3D3D, as the release test below
// shows.
std::string Version(std::uint32_t v) {
    return Chunk(0x3D3E, U32(v));
}

// One material that sets many fields to values a test can tell from the defaults. The fields it
// leaves out, such as the V scale and the second map, let the test check the defaults too.
std::string Material() {
    // The percentage is a whole number, so 75 is read as 0.75. The flag word 0x0011 gives tiling
    // 1, and the last chunk holds three raw bytes as the map's data.
    const std::string texture = Chunk(0xA200, Chunk(0x0030, U16(75)) + Chunk(0xA300, Str("Wood.PNG")) +
                                                  Chunk(0xA351, U16(0x0011)) + Chunk(0xA354, F32(2)) +
                                                  Chunk(0xA35C, F32(30)) + Chunk(0xA320, "\x01\x02\x03"));
    // The diffuse colour 0xA020 holds two colours on purpose, green in 0x0012 before blue in
    // 0x0010, to show which one is taken.
    return Chunk(0xAFFF, Chunk(0xA000, Str("wood")) +
                             Chunk(0xA010, Chunk(0x0011, Bytes3(255, 0, 0))) +
                             Chunk(0xA020, Chunk(0x0012, Bytes3(0, 255, 0)) + Chunk(0x0010, Floats3(0, 0, 1))) +
                             Chunk(0xA030, Chunk(0x0010, Floats3(0.25f, 0.5f, 0.75f))) +
                             Chunk(0xA040, Chunk(0x0030, U16(50))) + Chunk(0xA050, Chunk(0x0031, F32(0.5f))) +
                             Chunk(0xA08A, "") + Chunk(0xA081, "") + Chunk(0xA100, U16(1)) +
                             Chunk(0xA082, "") + Chunk(0x8005, "xyz") + texture);
}

// A mesh of four vertices and a fan of faces around vertex 0. Face i uses the vertices 0, 1 + i
// and 2 + i, so at most two faces fit: a third would name vertex 4, which does not exist.
std::string Triangles(int faces) {
    std::string vertices = U16(4);
    // Vertex i is (i, 2i, -i), so an exchange of coordinates shows up in every vertex but the
    // first.
    for (int i = 0; i < 4; ++i) vertices += Floats3(float(i), float(i * 2), -float(i));
    std::string list = U16(static_cast<std::uint16_t>(faces));
    for (int i = 0; i < faces; ++i) list += U16(0) + U16(std::uint16_t(1 + i)) + U16(std::uint16_t(2 + i)) + U16(7);
    std::string masks;
    // Each face gets a bit of its own, so two faces have the masks 1 and 2.
    for (int i = 0; i < faces; ++i) masks += U32(1u << i);
    // The group and the masks are children of the face list and follow its plain data, so the
    // reader has to find where the faces end. The group holds just the last face.
    list += Chunk(0x4130, Str("wood") + U16(1) + U16(std::uint16_t(faces - 1))) + Chunk(0x4150, masks);
    return Chunk(0x4100, Chunk(0x4110, vertices) + Chunk(0x4120, list) +
                             Chunk(0x4140, U16(2) + F32(0.5f) + F32(1) + F32(0) + F32(0)) + Chunk(0x4165, "\x05"));
}

// A whole model file: one material, a light, a hidden box with two faces, and a keyframe section.
// Extra chunks of a test go to the end of the editor chunk.
std::string Model(const std::string& editorExtra = "") {
    const std::string light = Chunk(0x4000, Str("lamp") + Chunk(0x4600, Floats3(1, 2, 3)));
    const std::string box = Chunk(0x4000, Str("box") + Chunk(0x4010, "") + Triangles(2));
    return Chunk(0x4D4D, Chunk(0x0002, U32(3)) +
                             Chunk(0x3D3D, Version(2) + Material() + light + box + editorExtra) +
                             Chunk(0xB000, Chunk(0xB00A, U16(5) + Str("kf") + U32(100))));
}

TEST(File3DS, MaterialFieldsFollowTheirChunks) {
    TFile3DS file;
    file.LoadFromBytes(Model());
    ASSERT_EQ(file.Materials().Count(), 1u);
    const TMaterial3DS* m = file.Materials().Material(0);
    // Checked first because the lines below read through the pointer; Material returns null for a
    // file without materials.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Name, "wood");
    EXPECT_FLOAT_EQ(m->Ambient.R, 1);
    // 0x0012 wins over 0x0010 whatever the order.
    EXPECT_FLOAT_EQ(m->Diffuse.G, 1);
    EXPECT_FLOAT_EQ(m->Diffuse.B, 0);
    EXPECT_FLOAT_EQ(m->Specular.B, 0.75f);
    // The chunk holds the whole number 50, a percentage.
    EXPECT_FLOAT_EQ(m->Shininess, 0.5f);
    EXPECT_FLOAT_EQ(m->Transparency, -0.5f);
    EXPECT_TRUE(m->TwoSided);
    EXPECT_FALSE(m->UseBlur);
    EXPECT_EQ(m->Shading, 1);
    // The material has no chunk for the wire size, so this is the default, as are the V scale and
    // the second tint below.
    EXPECT_FLOAT_EQ(m->WireSize, 1);
    const TBitmap3DS& map = m->Maps[0].Map;
    EXPECT_EQ(map.Name, "Wood.PNG");
    EXPECT_FLOAT_EQ(map.Percent, 0.75f);
    EXPECT_EQ(map.Tiling, 1);
    EXPECT_FLOAT_EQ(map.UScale, 2);
    EXPECT_FLOAT_EQ(map.VScale, 1);
    EXPECT_FLOAT_EQ(map.Rotation, 30);
    EXPECT_EQ(map.Data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FLOAT_EQ(map.Tint2.R, 1);
    EXPECT_TRUE(m->Maps[1].Map.Name.empty());
}

// Each row is one flag word of a map and the fields it has to give. Tiling and tint come from
// several bits together, the four booleans from single bits.
TEST(File3DS, MapFlagWordDecodes) {
    struct TCase {
        std::uint16_t Flags;
        int Tiling, Tint;
        bool IgnoreAlpha, Filter, Mirror, Negative;
    };
    // Bit 0 alone gives tiling 2, and with bit 4 it gives 1. For the tint, 0x0040 is 1, 0x0080 is
    // 2, both are 3, and 0x0240 is 4. The last row sets the four booleans at once, so it does not
    // show which bit is whose.
    const TCase cases[] = {
        {0x0000, 0, 0, false, false, false, false}, {0x0011, 1, 0, false, false, false, false},
        {0x0001, 2, 0, false, false, false, false}, {0x00C0, 0, 3, false, false, false, false},
        {0x0080, 0, 2, false, false, false, false}, {0x0240, 0, 4, false, false, false, false},
        {0x0040, 0, 1, false, false, false, false}, {0x012A, 0, 0, true, true, true, true},
    };
    for (const TCase& c : cases) {
        // The chunk 0xA33A is the second texture map, so the result is read from Maps[1].
        const std::string material = Chunk(0xAFFF, Chunk(0xA000, Str("m")) + Chunk(0xA33A, Chunk(0xA351, U16(c.Flags))));
        TFile3DS file;
        file.LoadFromBytes(Chunk(0x4D4D, Chunk(0x3D3D, material)));
        const TBitmap3DS& map = file.Materials().Material(0)->Maps[1].Map;
        EXPECT_EQ(map.Tiling, c.Tiling) << c.Flags;
        EXPECT_EQ(map.TintKind, c.Tint) << c.Flags;
        EXPECT_EQ(map.IgnoreAlpha, c.IgnoreAlpha) << c.Flags;
        EXPECT_EQ(map.Filter, c.Filter) << c.Flags;
        EXPECT_EQ(map.Mirror, c.Mirror) << c.Flags;
        EXPECT_EQ(map.Negative, c.Negative) << c.Flags;
    }
}

TEST(File3DS, BumpPercentAndAutoReflection) {
    const std::string material =
        Chunk(0xAFFF, Chunk(0xA230, Chunk(0x0030, U16(10)) + Chunk(0xA252, U16(40))) +
                          Chunk(0xA310, std::string("\0\x11", 2) + U16(0) + U32(64) + U32(3)) +
                          Chunk(0xA34C, Chunk(0xA300, Str("mask")) + Chunk(0xA338, "zz")));
    TFile3DS file;
    // In a material library the materials stand directly below the root 0x3DAA, without an editor
    // chunk between.
    file.LoadFromBytes(Chunk(0x3DAA, material));
    const TMaterial3DS* m = file.Materials().Material(0);
    EXPECT_FLOAT_EQ(m->Maps[3].Map.Percent, 0.4f);
    EXPECT_TRUE(m->ReflectMap.AutoMap.Present);
    EXPECT_TRUE(m->ReflectMap.AutoMap.Flat);
    EXPECT_TRUE(m->ReflectMap.AutoMap.FirstFrameOnly);
    EXPECT_EQ(m->ReflectMap.AutoMap.Size, 64);
    EXPECT_EQ(m->ReflectMap.AutoMap.FrameStep, 3);
    EXPECT_EQ(m->ReflectMap.Mask.Name, "mask");
    EXPECT_EQ(m->ReflectMap.Mask.Data.size(), 2u);
}

TEST(File3DS, MeshArraysGroupsAndFlags) {
    TFile3DS file;
    file.LoadFromBytes(Model());
    // The lamp has no triangle mesh and is not counted.
    ASSERT_EQ(file.Objects().MeshCount(), 1u);
    const TMesh3DS* mesh = file.Objects().Mesh(0);
    EXPECT_EQ(mesh->Name, "box");
    EXPECT_TRUE(mesh->Hidden());
    ASSERT_EQ(mesh->Vertices.size(), 4u);
    // The last vertex is (3, 6, -3).
    EXPECT_FLOAT_EQ(mesh->Vertices[3].Y, 6);
    EXPECT_FLOAT_EQ(mesh->Vertices[3].Z, -3);
    ASSERT_EQ(mesh->Faces.size(), 2u);
    // Face 1 uses the vertices 0, 2 and 3.
    EXPECT_EQ(mesh->Faces[1].C, 3);
    EXPECT_EQ(mesh->Faces[1].Flags, 7);
    // Groups and smoothing follow the face data inside the face list.
    ASSERT_EQ(mesh->MatGroups.size(), 1u);
    EXPECT_EQ(mesh->MatGroups[0].Name, "wood");
    // The group was written with the last face, which is index 1 of two.
    EXPECT_EQ(mesh->MatGroups[0].Faces, std::vector<std::uint16_t>{1});
    EXPECT_EQ(mesh->Smoothing, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(mesh->TexVertices.size(), 2u);
    EXPECT_FLOAT_EQ(mesh->TexVertices[0].U, 0.5f);
    EXPECT_EQ(mesh->Color, 5);
    // Asking again gives the same object, so a pointer stays good while further meshes are asked
    // for.
    EXPECT_EQ(file.Objects().Mesh(0), mesh);
}

TEST(File3DS, DatabaseReleaseFromMeshVersion) {
    struct TCase {
        std::string Bytes;
        int Release;
    };
    // Versions 1, 2 and 3 give the releases 0, 1 and 2; no version or an unknown one gives 3. The
    // last row has a version directly below a library root, where it does not count.
    const TCase cases[] = {
        {Chunk(0x4D4D, Chunk(0x3D3D, "")), 3},
        {Chunk(0x4D4D, Chunk(0x3D3D, Version(1))), 0},
        {Chunk(0x4D4D, Chunk(0x3D3D, Version(2))), 1},
        {Chunk(0xC23D, Chunk(0x3D3D, Version(3))), 2},
        {Chunk(0x4D4D, Chunk(0x3D3D, Version(9))), 3},
        {Chunk(0x3DAA, Version(1)), 3},
    };
    for (const TCase& c : cases) {
        TFile3DS file;
        file.LoadFromBytes(c.Bytes);
        // The distance from the start of the table is the row number, shown because the rows have
        // no name.
        EXPECT_EQ(file.DatabaseRelease(), c.Release) << &c - cases;
    }
}

TEST(File3DS, OtherFirstChunkGivesAnEmptyModel) {
    for (std::uint16_t id : {0x0000, 0x4D4C, 0xFFFF}) {
        TFile3DS file;
        // Read as a child chunk, these bytes would have a length far past the end. The load
        // succeeds, so the content of an unknown root is not parsed.
        file.LoadFromBytes(Chunk(id, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"));
        EXPECT_EQ(file.Materials().Count(), 0u) << id;
        // With no materials at all, index 0 gives null and no error, unlike an index past the end
        // of a list that has entries.
        EXPECT_EQ(file.Materials().Material(0), nullptr) << id;
        EXPECT_EQ(file.Objects().MeshCount(), 0u) << id;
        EXPECT_TRUE(ChildrenOf(file.Root()).empty()) << id;
    }
}

TEST(File3DS, SectionEndsAtItsFirstForeignChunk) {
    // The chunk 0x4000 does not belong in this section and ends its list of children, so 0x8003
    // after it is not read either.
    const std::string section = Chunk(0x8001, Chunk(0x8002, "ab") + Chunk(0x4000, "junk") + Chunk(0x8003, "c"));
    TFile3DS file;
    file.LoadFromBytes(Chunk(0x4D4D, section + Chunk(0x3D3D, Material())));
    const TChunk* root = file.Root();
    // Reading goes on where the section's length says it ends, so the editor chunk after it is
    // still found.
    ASSERT_EQ(ChildrenOf(root).size(), 2u);
    ASSERT_EQ(ChildrenOf(ChildrenOf(root)[0]).size(), 1u);
    EXPECT_EQ(ChildrenOf(ChildrenOf(root)[0])[0]->Id, 0x8002);
    EXPECT_EQ(file.Materials().Count(), 1u);
}

// Each chunk costs a record of sixteen bytes and is read from the loaded bytes, so that a file of
// millions of empty chunks takes memory in proportion to its size.
TEST(File3DS, EmptyChunksCostARecordEach) {
    // The size is part of the promise about memory; a field added to the record stops the build
    // here.
    static_assert(sizeof(TChunk) == 16);
    std::string editors;
    for (int i = 0; i < 100000; ++i) editors += Chunk(0x3D3D, "");
    TFile3DS file;
    file.LoadFromBytes(Chunk(0x4D4D, editors + Chunk(0x3D3D, Material())));
    // The 100000 empty chunks and the one that holds the material.
    EXPECT_EQ(ChildrenOf(file.Root()).size(), 100001u);
    // The root header takes bytes 0 to 5 and the first empty child bytes 6 to 11, so the second
    // child starts at 12.
    EXPECT_EQ(NextChunk(file.Root()->FirstChild())->Position, 12u);
}

TEST(File3DS, ProgressReportsSizeThenEachHeader) {
    const std::string bytes = Chunk(0x4D4D, Chunk(0x0002, U32(3)) + Chunk(0x3D3D, Version(3)));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
    TFile3DS file;
    file.SetProgress([&](std::uint32_t position, std::uint32_t total) { calls.emplace_back(position, total); });
    file.LoadFromBytes(bytes);
    // The first call carries the total of 32 bytes. The later ones carry a total of 0 and the
    // position of a header: 0x0002 at 6, ten bytes long, then 0x3D3D at 16 and its child at 22.
    // The root has no call of its own.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {0, std::uint32_t(bytes.size())}, {6, 0}, {16, 0}, {22, 0}};
    EXPECT_EQ(calls, expected);
}

// A failed allocation, injected here through the progress call, is the reader's own error.
TEST(File3DS, AFailedAllocationGivesTheMemoryText) {
    TFile3DS file;
    file.SetProgress([](std::uint32_t, std::uint32_t) { throw std::bad_alloc(); });
    try {
        file.LoadFromBytes(Chunk(0x4D4D, Chunk(0x3D3D, "")));
        FAIL();
    } catch (const E3DSError& e) {
        EXPECT_STREQ(e.what(), "Not enough memory to complete operation.");
    }
}

// Each row is one broken file and the exact text of its error. Some faults show up during the load
// and others when a mesh or material is asked for, so the try block spans both.
TEST(File3DS, BrokenFilesAreRefusedWithTheirText) {
    const std::string face = Chunk(0x4110, U16(3) + Floats3(0, 0, 0) + Floats3(1, 0, 0) + Floats3(0, 1, 0));
    // Wraps the content of a triangle mesh in an object, an editor chunk and a root that are
    // correct, so the fault under test is the one in the content.
    auto mesh = [](const std::string& triangles) {
        return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, Str("m") + Chunk(0x4100, triangles))));
    };
    struct TCase {
        const char* What;
        std::string Bytes;
        // A std::string, so that the comparison with what() below compares the texts and not two
        // pointers.
        std::string Error;
        // Says whether mesh 0 or material 0 is asked for after the load.
        bool AskMesh;
    };
    // Wraps an empty chunk a hundred times, which has to pass the reader's limit on depth.
    std::string deep = Chunk(0x3D3D, "");
    for (int i = 0; i < 100; ++i) deep = Chunk(0x3D3D, deep);
    const std::string header = Chunk(0x4D4D, Chunk(0x3D3D, ""));
    // The child past its parent claims 40 bytes, and 40 more bytes follow the root, so the file is
    // long enough and the parent's end is what it breaks. The face on a missing vertex names
    // vertex 3 of three, and the group names face 1 of one.
    const TCase cases[] = {
        {"shorter than a header", "MM\x10", kReadError, false},
        {"root past the end", header.substr(0, header.size() - 1), kReadError, false},
        {"length below 6", Chunk(0x4D4D, U16(0x3D3D) + U32(2)), kInvalidChunk, false},
        {"child past its parent", Chunk(0x4D4D, U16(0x3D3D) + U32(40)) + std::string(40, '\0'), kInvalidChunk, false},
        {"string without zero", Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, "abc"))), kInvalidChunk, false},
        {"face count past the chunk", Chunk(0x4D4D, Chunk(0x4120, U16(100))), kInvalidChunk, false},
        {"nesting too deep", Chunk(0x4D4D, deep), kInvalidChunk, false},
        {"unlisted chunk in a material", Chunk(0x3DAA, Chunk(0xAFFF, Chunk(0xA086, ""))), kInvalidChunk, false},
        {"vertex count past the chunk", mesh(Chunk(0x4110, U16(9) + Floats3(0, 0, 0))), kInvalidChunk, true},
        {"face on a missing vertex", mesh(face + Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(3) + U16(0))),
         kInvalidChunk, true},
        {"group on a missing face",
         mesh(face + Chunk(0x4120, U16(1) + U16(0) + U16(1) + U16(2) + U16(0) + Chunk(0x4130, Str("x") + U16(1) + U16(1)))),
         kInvalidChunk, true},
        {"fewer smoothing masks than faces",
         mesh(face + Chunk(0x4120, U16(2) + U16(0) + U16(1) + U16(2) + U16(0) + U16(0) + U16(1) + U16(2) + U16(0) +
                                       Chunk(0x4150, U32(1)))),
         kInvalidChunk, true},
        {"mesh from a material library", Chunk(0x3DAA, Chunk(0x3D3D, Chunk(0x4000, Str("m") + Chunk(0x4100, "")))),
         kWrongDatabase, true},
        {"mesh index past the meshes", Chunk(0x4D4D, Chunk(0x3D3D, "")), "Invalid index 0.", true},
    };
    for (const TCase& c : cases) {
        try {
            // A new object for each row, so that no state of a failed load reaches the next one.
            TFile3DS file;
            file.LoadFromBytes(c.Bytes);
            if (c.AskMesh) file.Objects().Mesh(0);
            else file.Materials().Material(0);
            ADD_FAILURE() << c.What;
        } catch (const E3DSError& e) {
            EXPECT_EQ(e.what(), c.Error) << c.What;
        }
    }
}

TEST(File3DS, MaterialIndexPastTheEntries) {
    TFile3DS file;
    file.LoadFromBytes(Model());
    try {
        // The model has one material, so this index is past a list that is not empty and raises
        // the error instead of giving null.
        file.Materials().Material(5);
        FAIL();
    } catch (const E3DSError& e) {
        EXPECT_STREQ(e.what(), "Invalid index 5.");
    }
}

TEST(File3DS, LongStringsAreCut) {
    TFile3DS file;
    file.LoadFromBytes(Chunk(0x3DAA, Chunk(0xAFFF, Chunk(0xA000, Str(std::string(300, 'n'))))));
    // The name of 300 characters is cut to 255, and the file is not refused.
    EXPECT_EQ(file.Materials().Material(0)->Name, std::string(255, 'n'));
}

TEST(File3DS, LoadsFromDiskAndReloadsAnother) {
    const auto folder = std::filesystem::path(::testing::TempDir()) /
                        ("file3ds_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, const std::string& bytes) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before it is loaded.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    };
    const std::string model = write("model.3ds", Model());
    const std::string library = write("library.mli", Chunk(0x3DAA, Material() + Material()));
    TFile3DS file(model);
    EXPECT_EQ(file.FileName(), model);
    EXPECT_EQ(file.Objects().Mesh(0)->Faces.size(), 2u);
    file.LoadFromFile(library);
    // Both materials have the same name and are kept as two entries.
    EXPECT_EQ(file.Materials().Count(), 2u);
    // The box of the first file is gone, so a load replaces the model and does not add to it.
    EXPECT_EQ(file.Objects().MeshCount(), 0u);
    EXPECT_EQ(file.Materials().Material(1)->Name, "wood");
    EXPECT_THROW(file.LoadFromFile((folder / "missing.3ds").string()), E3DSError);
    std::filesystem::remove_all(folder);
}

// The file stays open and a mesh's data is read from it when the mesh is asked for: a file cut short
// by another program after the load gives the read error then, and one changed in place gives what
// it holds now.
TEST(File3DS, ChunkDataIsReadFromTheOpenFileWhenAskedFor) {
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("file3ds_open_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".3ds");
    const std::string model = Model();
    std::ofstream(path, std::ios::binary) << model;
    TFile3DS changed(path.string());
    // Counting the meshes must not read their vertices yet, or the change made below would come
    // too late to be seen.
    ASSERT_EQ(changed.Objects().MeshCount(), 1u);
    std::string other = model;
    // The chunk is found by its header: 6 bytes of header, 2 of count and 4 × 12 of vertices make
    // a length of 56.
    const std::size_t vertices = other.find(U16(0x4110) + U32(56)); // four vertices
    ASSERT_NE(vertices, std::string::npos);
    // Skips the six header bytes and the two of the count. Four bytes replace four, so every chunk
    // keeps its place and length.
    other.replace(vertices + 8, 4, F32(7.5f)); // the first vertex's x
    // Rewrites the same file rather than replacing it by another, so the handle that is already
    // open sees the new bytes.
    std::ofstream(path, std::ios::binary) << other;
    EXPECT_EQ(changed.Objects().Mesh(0)->Vertices.at(0).X, 7.5f);

    std::ofstream(path, std::ios::binary) << model;
    TFile3DS cut(path.string());
    ASSERT_EQ(cut.Objects().MeshCount(), 1u);
    // Cuts the file right before the vertex chunk, whose position was noted during the load but
    // whose data is now gone.
    std::filesystem::resize_file(path, vertices);
    try {
        cut.Objects().Mesh(0);
        ADD_FAILURE() << "a mesh was read from a file cut short";
    } catch (const E3DSError& e) {
        EXPECT_STREQ(e.what(), kReadError);
    }
    std::filesystem::remove(path);
}

} // namespace
} // namespace kq::f3ds
