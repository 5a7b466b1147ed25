#pragma once
// The entry functions of the fuzz targets, shared with the test that replays their corpus.
// Each takes any bytes; refusing them with the reader's exception is a pass, anything else that
// goes wrong (a crash, a sanitizer report, another exception) is a finding.

#include "kernel/binary_filer.h"
#include "kernel/compression.h"
#include "kernel/interpreter.h"
#include "kernel/script_reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kq::fuzz {

// The bytes as a whole file in the compressed text form.
inline int DecompressTextEntry(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    try {
        const std::string text = DecompressText(source);
        if (text.size() > kMaxScriptTextSize) __builtin_trap();
    } catch (const EDecompressionError&) {
    }
    return 0;
}

// Runs the operations that one record's content spells (an operation byte, then what it reads)
// until operation 7, which checks that the record ends there.
inline void RunRecordOperations(TKQReader& reader) {
    std::vector<std::uint8_t> block;
    TInfoRecord entry;
    for (;;) {
        switch (reader.ReadByte() % 8) {
        case 0:
            reader.ReadByte();
            break;
        case 1:
            reader.ReadWord();
            break;
        case 2:
            reader.ReadInteger();
            break;
        case 3:
            reader.ReadInt64();
            break;
        case 4:
            reader.ReadZString(entry);
            break;
        case 5:
            block.resize(reader.ReadWord());
            reader.ReadBlock(block.data(), block.size());
            break;
        case 6:
            reader.Skip(reader.ReadInteger());
            break;
        default:
            reader.CheckRecordEnd();
            return;
        }
    }
}

// A memory file holding the bytes, and its name.
inline int MemoryFile(const std::uint8_t* data, std::size_t size, std::string& name) {
    const int fd = memfd_create("kq_fuzz", MFD_CLOEXEC);
    if (fd < 0 || static_cast<std::size_t>(write(fd, data, size)) != size) __builtin_trap();
    name = "/proc/self/fd/" + std::to_string(fd);
    return fd;
}

// The bytes as a file of records, each preceded by its compressed size (4 plain bytes), read
// one after the other with the key running on.
inline int FilerRecordsEntry(const std::uint8_t* data, std::size_t size) {
    std::string name;
    const int fd = MemoryFile(data, size, name);
    try {
        TKQReader reader;
        reader.OpenFile(name);
        for (;;) { // until the reader refuses, at the latest when the file ends
            std::uint8_t raw[4];
            reader.ReadRaw(raw, sizeof raw);
            reader.ReadRecord(static_cast<std::uint32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 | raw[3] << 24));
            RunRecordOperations(reader);
        }
    } catch (const std::runtime_error&) {
    }
    close(fd);
    return 0;
}

// An interpreter with the built-in vocabulary, whose reports are silenced while an entry runs.
inline TInterpreter& FuzzInterpreter() {
    static TInterpreter interpreter;
    static const bool registered = [] {
        RegisterFunctionCategories(interpreter);
        RegisterBuiltinFunctions(interpreter);
        RegisterNamedConstants(interpreter);
        return true;
    }();
    (void)registered;
    return interpreter;
}

// The bytes as a script file: a binary one has its statements read as trees and written back as
// text, never run.
inline int BinaryScriptEntry(const std::uint8_t* data, std::size_t size) {
    TInterpreter& interpreter = FuzzInterpreter();
    const int silentMode = std::exchange(gSilentMode, 2);
    std::string name;
    const int fd = MemoryFile(data, size, name);
    try {
        TKQScriptReader reader(interpreter);
        if (reader.Open(name)) {
            std::string text;
            reader.ReadSections("", [&](TScriptNode* tree) {
                text.clear();
                interpreter.NodeToText(tree, 0, 2, false, 0, text);
            });
        }
    } catch (const std::runtime_error&) {
    }
    close(fd);
    gSilentMode = silentMode;
    return 0;
}

} // namespace kq::fuzz
