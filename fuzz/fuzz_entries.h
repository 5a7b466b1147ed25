#pragma once
// The entry functions of the fuzz targets, shared with the test that replays their corpus.
// Each takes any bytes; refusing them with the reader's exception is a pass, anything else that
// goes wrong (a crash, a sanitizer report, another exception) is a finding.

#include "kernel/base/lang_texts.h"
#include "kernel/documents/chart_file.h"
#include "kernel/documents/chart_form.h"
#include "kernel/documents/gantt_chart.h"
#include "kernel/documents/gantt_file.h"
#include "kernel/documents/rich_text.h"
#include "kernel/files/binary_filer.h"
#include "kernel/files/compression.h"
#include "kernel/files/wave_file.h"
#include "kernel/script/binary_script.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/script_node.h"
#include "kernel/script/script_prepare.h"
#include "kernel/script/script_reader.h"
#include "kernel/script/text_templates.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_types.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/matrix.h"
#include "kernel/simulation/run_history.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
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

// A fresh folder for the files an entry writes (in memory where it can be: writers sync what they
// write), removed with everything in it; Path ends with "/".
struct TScratchFolder {
    TScratchFolder() {
        std::string folder =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm/kq_fuzz_XXXXXX" : "/tmp/kq_fuzz_XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) __builtin_trap();
        Path = folder + "/";
    }
    ~TScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(Path, error);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    std::string Path;
};

// A writer of hand-made binary script files: the section content is written with the filer's
// value writers, the trailer content is given as bytes.
class TRawScriptWriter : public TKQWriter {
public:
    void Finish(const std::vector<std::uint8_t>& trailer) {
        EndRecord();
        SetKey(kScrambleSeed);
        PutHeaderValue(kHeaderTrailerOffset, static_cast<std::uint32_t>(Position()));
        WriteBlock(trailer.data(), static_cast<std::int64_t>(trailer.size()));
        EndRecord();
        PutHeaderValue(kHeaderCheckValue,
                       ScriptCheckValue(reinterpret_cast<const std::uint8_t*>(mHeaderText.data()),
                                        static_cast<std::uint64_t>(Position())));
        Close();
    }

protected:
    void AllocateBuffers() override {
        TKQWriter::AllocateBuffers();
        ReserveHeader(std::string(kScriptSignature.begin(), kScriptSignature.end()) + std::string(12, '\0'));
    }

private:
    void PutHeaderValue(std::size_t offset, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            mHeaderText[offset + i] = static_cast<char>(value >> (8 * i));
    }
};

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

// Opens the script file Name and reads the statements of a binary one as trees, written back as
// text, never run; the text of any other file is read (and decompressed) as a run would read it.
inline void ReadScriptFile(const std::string& name) {
    TInterpreter& interpreter = FuzzInterpreter();
    const int silentMode = std::exchange(gSilentMode, 2);
    try {
        TKQScriptReader reader(interpreter);
        if (reader.Open(name)) {
            std::string text;
            reader.ReadSections("", [&](TScriptNode* tree) {
                text.clear();
                interpreter.NodeToText(tree, 0, 2, false, 0, text);
            });
        } else if (reader.ReadText().size() > kMaxScriptTextSize) {
            __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    }
    gSilentMode = silentMode;
}

// The bytes as a script file whose check value is made to fit, so that changed bytes reach the
// trailer and the sections.
inline void ReadBytesAsScriptFile(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size > kScriptHeaderSize) {
        const std::uint32_t check = ScriptCheckValue(bytes.data(), size);
        for (std::size_t i = 0; i < 4; ++i)
            bytes[kHeaderCheckValue + i] = static_cast<std::uint8_t>(check >> (8 * i));
    }
    std::string name;
    const int fd = MemoryFile(bytes.data(), bytes.size(), name);
    ReadScriptFile(name);
    close(fd);
}

// The bytes as the uncompressed content of a binary script file: a 16-bit length n, n bytes of
// trailer, and the rest as the record of its statements. The file is written by the filer, so that
// what is read reaches the tree reader unchanged.
inline void ReadBytesAsScriptContent(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::size_t length = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const TScratchFolder folder;
    const std::string name = folder.Path + "content.mod";
    TRawScriptWriter writer;
    writer.Open(name);
    writer.WriteBlock(data + 2 + length, static_cast<std::int64_t>(size - 2 - length));
    writer.Finish(std::vector<std::uint8_t>(data + 2, data + 2 + length));
    ReadScriptFile(name);
}

inline int BinaryScriptEntry(const std::uint8_t* data, std::size_t size) {
    ReadBytesAsScriptFile(data, size);
    ReadBytesAsScriptContent(data, size);
    return 0;
}

// The bytes as a chart file, read into a fresh chart and written again.
inline int ChartFileEntry(const std::uint8_t* data, std::size_t size) {
    TChartForm form(1, "");
    LoadChartBytes(form, std::string_view(reinterpret_cast<const char*>(data), size));
    if (ChartFileBytes(form).size() < kChartFileSignature.size()) __builtin_trap();
    return 0;
}

// A Gantt chart without a window.
class TNoGanttWindow : public TGanttHost {
public:
    void Show() override {}
    bool Visible() const override { return false; }
    void Hide() override {}
    std::optional<std::string> AskFileName(bool) override { return std::nullopt; }
    void Warning(const std::string&) override {}
    TWindowHandle Handle() const override { return 0; }
    void Changed() override {}
};

// The bytes as a Gantt file, read into a fresh chart and written again.
inline int GanttFileEntry(const std::uint8_t* data, std::size_t size) {
    TNoGanttWindow host;
    TGanttChart chart(host);
    LoadGanttBytes(chart, std::string_view(reinterpret_cast<const char*>(data), size));
    if (GanttFileBytes(chart).size() < kGanttFileSignature.size()) __builtin_trap();
    return 0;
}

// The bytes as a wave file: a format read as valid must point at sample bytes that are there.
inline int WaveFileEntry(const std::uint8_t* data, std::size_t size) {
    const TWaveInfo info = ReadWaveInfo(std::span<const std::uint8_t>(data, size));
    if (!info.Valid) return 0;
    if (info.DataOffset > size || WaveSampleBytes(info) > size - info.DataOffset || info.Frames < 0)
        __builtin_trap();
    // Every sample byte is read, as the sound library would, so that the sanitizers see a read
    // beyond the input.
    volatile std::uint8_t sample = 0;
    for (std::size_t i = 0; i < WaveSampleBytes(info); ++i)
        sample = data[info.DataOffset + i];
    (void)sample;
    return 0;
}

inline constexpr std::int32_t kFuzzScriptNesting = 100;

// The bytes as the text of a script, compiled statement by statement as every plain and compressed
// model file is, and written back as text; nothing runs.
inline void CompileScriptText(std::string_view text) {
    TInterpreter& interpreter = FuzzInterpreter();
    const int silentMode = std::exchange(gSilentMode, 2);
    // Compile errors go to the tracer; a fuzz run keeps its output for its own findings.
    const TraceSink sink = SetTraceSink([](const std::string&, bool) {});
    // Each level of nesting scans the rest of its statement again, so a statement nested thousands
    // deep takes seconds under the sanitizers; a lower limit reaches the same refusal at once.
    const std::int32_t nesting = std::exchange(gPreferences.ScriptNesting, kFuzzScriptNesting);
    std::string rendered;
    ScanStatements(
        text, [](std::string_view) {},
        [&](std::string_view statement) {
            PScriptNode tree = interpreter.CompileText(std::string(statement));
            if (tree == nullptr) return;
            rendered.clear();
            interpreter.NodeToText(tree, 0, 2, false, 0, rendered);
            FreeExprNode(tree);
        });
    SetTraceSink(sink);
    gPreferences.ScriptNesting = nesting;
    gSilentMode = silentMode;
}

inline int TextCompilerEntry(const std::uint8_t* data, std::size_t size) {
    CompileScriptText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

// A short text (below 4 KB) repeated to 70 KB and compiled, so that long operator chains and deep
// nesting are reached. A target of its own: a repeated text takes far longer to compile than an
// ordinary input, and done for every input it slowed the compiler's target tenfold.
inline int TextCompilerDeepEntry(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size >= 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string repeated;
    while (repeated.size() < 70000)
        repeated += text;
    CompileScriptText(repeated);
    return 0;
}

// The bytes as a separated table file, read with each separator and quoting a table file may use.
inline int TableFileEntry(const std::uint8_t* data, std::size_t size) {
    std::string name;
    const int fd = MemoryFile(data, size, name);
    for (const char* separator : {",", ";", "\t"}) {
        try {
            TMatrix table;
            table.ReadFromFile(name, separator, separator[0] == ',' ? "\"" : "", separator[0] == ';');
        } catch (const EMatrixFile&) {
        }
    }
    close(fd);
    return 0;
}

// The bytes as a language catalogue; the texts read are looked up as the program looks them up.
inline int LanguageCatalogueEntry(const std::uint8_t* data, std::size_t size) {
    std::string name;
    const int fd = MemoryFile(data, size, name);
    if (LoadLanguageCatalogue(name)) {
        for (int id : {1, 3009, 3780, 30001, 40001})
            GetLangText(id);
    }
    close(fd);
    return 0;
}

// The bytes as rich text, reduced to its plain text.
// Besides reading, a document written once reads back unchanged when written and read again.
inline int RichTextEntry(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PlainTextOf(text);
    const TRichDocument written = ReadRichText(WriteRichText(ReadRichText(text)));
    if (!(ReadRichText(WriteRichText(written)) == written)) __builtin_trap();
    return 0;
}

// The bytes after the first four as a saved history file, analysed for the atom (0..3), the record
// type, the time window and the stay-bin width the first four choose, with the analysis in a work
// folder of its own; every selected record is read back and the totals stay inside their tables.
inline int HistoryAnalysisEntry(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const TScratchFolder folder;
    const std::string savedWorkFolder = std::exchange(gPreferences.WorkDirectory, folder.Path);
    const int silentMode = std::exchange(gSilentMode, 2);
    std::string name;
    const int fd = MemoryFile(data + 4, size - 4, name);
    THistory history;
    const double start = static_cast<double>(data[2] % 16) - 4;
    // The memory file and the scratch folder always open: an input/output error here is a finding.
    history.Analyse(name, data[0] % 4, 1 + data[1] % 2, start, start + data[3], data[2] / 16);
    while (history.ReadAnalysisRecord()) {
    }
    const THistoryTotals* totals = history.Totals();
    if (totals == nullptr || history.MaxStayBin >= static_cast<std::int32_t>(kHistoryStayBins) ||
        history.MaxContentIndex >= static_cast<std::int32_t>(kHistoryContentSlots) ||
        history.MaxStatusIndex >= static_cast<std::int32_t>(kHistoryStatusSlots))
        __builtin_trap();
    history.EndAnalysis();
    close(fd);
    gSilentMode = silentMode;
    gPreferences.WorkDirectory = savedWorkFolder;
    return 0;
}

// Every routine of the fuzz interpreter's table: no built-in does anything, so that template code
// is compiled and evaluated without touching files, windows or processes.
inline long double InertRoutine(int, TScriptNode*, std::string& text) {
    text.clear();
    return 0;
}

// The bytes as a template file (plain or in the compressed text form), expanded into a file of a
// folder of its own; the code of its blocks runs on built-ins that do nothing.
inline int TemplateFileEntry(const std::uint8_t* data, std::size_t size) {
    TInterpreter& interpreter = FuzzInterpreter();
    for (std::size_t id = 0; id < kFunctionTableSize; ++id)
        interpreter.FunctionTable.Set(id, InertRoutine);
    TInterpreter* const savedInterpreter = std::exchange(gInterpreter, &interpreter);
    const int silentMode = std::exchange(gSilentMode, 2);
    const TScratchFolder folder;
    std::string name;
    const int fd = MemoryFile(data, size, name);
    ExpandTemplateFile(name, folder.Path + "expanded.txt");
    close(fd);
    gSilentMode = silentMode;
    gInterpreter = savedInterpreter;
    return 0;
}

} // namespace kq::fuzz
