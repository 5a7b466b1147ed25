// Seconds to read and paint a large DXF file through libKelvacad's drawing, beside a plain pass
// over the same group-code/value pairs (read in the same 510-byte blocks, split into lines, codes
// converted), all in one run.
//   kq_dxf_read_paint FILE [SIDE]

#include <chrono>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "dxflib/kelvacad_interface.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time of this thread: steadier than the clock on a machine shared with other work.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Reads the file as the reader does and counts its pairs; the codes are converted to integers.
long PlainPass(const char* path, long& codeSum) {
    std::ifstream file(path, std::ios::binary);
    char block[510];
    std::string line;
    long lines = 0;
    bool skipLineFeed = false;
    for (;;) {
        file.read(block, sizeof block);
        const std::streamsize got = file.gcount();
        if (got <= 0) break;
        for (std::streamsize i = 0; i < got; ++i) {
            const char ch = block[i];
            if (skipLineFeed && ch == '\n') {
                skipLineFeed = false;
                continue;
            }
            skipLineFeed = ch == '\r';
            if (ch != '\r' && ch != '\n') {
                line += ch;
                continue;
            }
            if (lines++ % 2 == 0) {
                const std::size_t first = line.find_first_not_of(' ');
                int code = 0;
                if (first != std::string::npos) std::from_chars(line.data() + first, line.data() + line.size(), code);
                codeSum += code;
            }
            line.clear();
        }
    }
    return lines / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace kq::kelvacad;
    if (argc < 2) {
        std::fprintf(stderr, "usage: kq_dxf_read_paint FILE [SIDE]\n");
        return 2;
    }
    const int side = argc > 2 ? std::stoi(argv[2]) : 1000;
    auto start = std::chrono::steady_clock::now();
    long codeSum = 0;
    const long pairs = PlainPass(argv[1], codeSum);
    std::printf("pairs %ld (code sum %ld)\n", pairs, codeSum);
    std::printf("plain_pass_seconds %.3f\n", Seconds(start));

    void* object = nullptr;
    if (GetObject(kClassDxf, kIidDxf, &object) != S_OK) return 1;
    IDxf* dxf = static_cast<IDxf*>(object);
    start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    const std::int32_t code = dxf->LoadFromFile(argv[1]);
    std::printf("read_seconds %.3f\n", Seconds(start));
    std::printf("read_cpu_seconds %.3f\n", CpuSeconds() - cpuStart);
    if (code != 0) {
        std::printf("load error %d\n", code);
        return 1;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
    TCanvas canvas{side, side, side, pixels.data()};
    start = std::chrono::steady_clock::now();
    dxf->Paint(&canvas, nullptr, 0, 0, side, side, 1.0f, 0, 0, side, side, 0, 0);
    std::printf("first_paint_seconds %.3f\n", Seconds(start));
    start = std::chrono::steady_clock::now();
    dxf->Paint(&canvas, nullptr, 0, 0, side, side, 1.0f, 0, 0, side, side, 0, 0);
    std::printf("second_paint_seconds %.3f\n", Seconds(start));
    dxf->Release();
    dxf->Release();
    return 0;
}
