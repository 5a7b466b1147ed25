// Writes the lists of built-in ids for authors of user libraries into the folder given as the only
// argument: kq_funcs.h (C) and kq_funcs.inc (Pascal), the same lists GenerateDLLFuncIndices gives.
#include <iostream>
#include <string>

#include "builtins/user_libraries.h"
#include "kernel/base/lang_texts.h"
#include "kernel/files/binary_filer.h"

namespace {

bool WriteList(const kq::TInterpreter& interpreter, int language, const std::string& fileName) {
    std::string list;
    for (const std::string& line : kq::FunctionIdLines(interpreter, language))
        list += line + "\r\n";
    return kq::ReplaceFileWith(fileName, list);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kq_write_function_ids <folder>\n";
        return 2;
    }
    kq::TInterpreter interpreter;
    if (!kq::LoadLanguageModule(kq::kDefaultLanguage)) {
        std::cerr << "kq_write_function_ids: the language catalogue is missing\n";
        return 1;
    }
    kq::RegisterFunctionCategories(interpreter);
    kq::RegisterBuiltinFunctions(interpreter);
    if (interpreter.FunctionName(1).empty()) {
        std::cerr << "kq_write_function_ids: the built-ins could not be registered\n";
        return 1;
    }
    const std::string folder = argv[1];
    if (WriteList(interpreter, 2, folder + "/kq_funcs.h") &&
        WriteList(interpreter, 1, folder + "/kq_funcs.inc"))
        return 0;
    std::cerr << "kq_write_function_ids: cannot write into " << folder << "\n";
    return 1;
}
