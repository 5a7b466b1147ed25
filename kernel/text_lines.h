#pragma once
// The lines a script writes to a text file before the file is closed, held as the file will
// receive them: one growing text of the lines, each followed by CR LF, and where each line ends.
// A saved model has millions of lines; one text spares a heap block and a copy per line.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/text_file.h"

namespace kq {

class TTextLines {
public:
    class TIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        TIterator() = default;
        TIterator(const TTextLines& lines, std::size_t index) : fLines(&lines), fIndex(index) {}
        std::string_view operator*() const { return (*fLines)[fIndex]; }
        TIterator& operator++() {
            ++fIndex;
            return *this;
        }
        TIterator operator++(int) {
            TIterator before = *this;
            ++fIndex;
            return before;
        }
        bool operator==(const TIterator& other) const { return fIndex == other.fIndex; }

    private:
        const TTextLines* fLines = nullptr;
        std::size_t fIndex = 0;
    };

    void push_back(std::string_view line) {
        fText += line;
        EndLine();
    }
    // A line written in place: its text is appended to LineText, then EndLine closes it.
    std::string& LineText() { return fText; }
    void EndLine() {
        fEnds.push_back(fText.size());
        fText += kLineEnd;
    }

    bool empty() const { return fEnds.empty(); }
    std::size_t size() const { return fEnds.size(); }
    void clear() {
        fText.clear();
        fEnds.clear();
    }
    std::string_view operator[](std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : fEnds[index - 1] + kLineEnd.size();
        return std::string_view(fText).substr(start, fEnds[index] - start);
    }
    std::string_view back() const { return (*this)[size() - 1]; }
    TIterator begin() const { return TIterator(*this, 0); }
    TIterator end() const { return TIterator(*this, size()); }

    // Every line with its CR LF: the bytes of the file.
    std::string_view Bytes() const { return fText; }

private:
    std::string fText;
    std::vector<std::size_t> fEnds; // end of each line's text in fText, before its CR LF
};

} // namespace kq
