#pragma once
// Writing binary script files from text or from raw bytes, and reading their statements back as
// text, in a temporary folder of each test; the interpreter has the test routines of EvaluationTest.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "kernel/script/binary_script.h"
#include "kernel/script/script_reader.h"
#include "tests/kernel/script/evaluation_fixture.h"
#include "tests/kernel/script/script_statements.h"

namespace kq {

using fuzz::TRawScriptWriter;

// Trailer content: a 16-bit count, zero-terminated names, 32-bit values.
class TTrailerBytes {
public:
    TTrailerBytes& Word(std::uint16_t value) { return Bytes(value, 2); }
    TTrailerBytes& Integer(std::uint32_t value) { return Bytes(value, 4); }
    TTrailerBytes& Name(const std::string& name) {
        fBytes.insert(fBytes.end(), name.begin(), name.end());
        fBytes.push_back(0);
        return *this;
    }
    // No sections, one size, the names, the end marker.
    static std::vector<std::uint8_t> Plain(std::uint32_t size, const std::vector<std::string>& functions) {
        TTrailerBytes trailer;
        trailer.Word(0).Integer(size).Word(static_cast<std::uint16_t>(functions.size()));
        for (const std::string& name : functions)
            trailer.Name(name);
        return trailer.Integer(kScriptEndMarker).fBytes;
    }
    std::vector<std::uint8_t> Done() const { return fBytes; }

private:
    TTrailerBytes& Bytes(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            fBytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> fBytes;
};

class BinaryScriptTest : public EvaluationTest {
protected:
    void SetUp() override {
        EvaluationTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("kq_binscript_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "model.mod").string();
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        EvaluationTest::TearDown();
    }

    void WriteBinary(const std::string& text) {
        TKQScriptWriter writer(interpreter);
        writer.Open(path);
        writer.WriteScriptText(text);
        writer.Finish();
    }

    std::string Render(const TScriptNode* tree) const { return testing::RenderTree(interpreter, tree); }

    // The statements of the binary file at Path as text, of all sections or those named Section.
    std::vector<std::string> ReadBack(const std::string& section = "") {
        return testing::BinaryStatements(interpreter, path, section);
    }

    // The statements of Text compiled directly, as text; statements that do not compile are left out.
    std::vector<std::string> CompiledDirectly(const std::string& text) {
        return testing::CompiledStatements(interpreter, text,
                                           [this](TScriptNode* tree) { return Render(tree); });
    }

    std::string FileBytes() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void PutFileBytes(const std::string& bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The message of the exception that opening and reading every statement raises, "" for none.
    std::string ReadFailure() {
        try {
            TKQScriptReader reader(interpreter);
            if (reader.Open(path)) reader.ReadSections("", [](TScriptNode*) {});
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    std::filesystem::path folder;
    std::string path;
};

} // namespace kq
