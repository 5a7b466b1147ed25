// Times what zlib itself takes over the bytes of a saved model, as the program's compressed text
// form uses it: deflate at the best level over the text file's bytes, inflate of the compressed
// file's stream into a buffer of the text's size. Best of RUNS each.
//
//   kq_zlib_pass <text file> <compressed text file> [RUNS]
//
// Prints "deflate s <seconds>" and "inflate s <seconds>".

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The compressed text form begins with an 8-byte marker before its zlib stream.
constexpr std::size_t kMarkerSize = 8;

std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Deflate(const std::string& text, std::vector<unsigned char>& out) {
    const auto start = std::chrono::steady_clock::now();
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int code = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (code != Z_STREAM_END) std::exit(1);
    return Seconds(start);
}

double Inflate(const std::string& compressed, std::vector<unsigned char>& out) {
    const auto start = std::chrono::steady_clock::now();
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + kMarkerSize));
    stream.avail_in = static_cast<uInt>(compressed.size() - kMarkerSize);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int code = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (code != Z_STREAM_END) std::exit(1);
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <text file> <compressed text file> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string text = ReadFile(argv[1]);
    const std::string compressed = ReadFile(argv[2]);
    std::vector<unsigned char> out(deflateBound(nullptr, text.size()) + text.size());
    double deflateBest = 1e9, inflateBest = 1e9;
    for (int i = 0; i < runs; ++i) {
        deflateBest = std::min(deflateBest, Deflate(text, out));
        inflateBest = std::min(inflateBest, Inflate(compressed, out));
    }
    std::printf("deflate s %.3f\ninflate s %.3f\n", deflateBest, inflateBest);
    return 0;
}
