#pragma once
// The lines a script writes to a text file before the file is closed, held as the file will
// receive them: one growing text of the lines, each followed by CR LF, and where each line ends.
// A saved model has millions of lines; one text spares a heap block and a copy per line.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kernel/files/text_file.h"

namespace kq {

// A growing array of plain values (characters, offsets) written in place: room is made at its end
// and filled there. It grows by realloc, which can move a large block by remapping its pages
// instead of copying them, and has no checks or terminating zero of a std::string append.
template <class T> class TGrowingArray {
public:
    TGrowingArray() = default;
    TGrowingArray(TGrowingArray&& other) noexcept
        : fData(std::exchange(other.fData, nullptr)), fSize(std::exchange(other.fSize, 0)),
          fCapacity(std::exchange(other.fCapacity, 0)) {}
    TGrowingArray& operator=(TGrowingArray&& other) noexcept {
        if (this != &other) {
            std::free(fData);
            fData = std::exchange(other.fData, nullptr);
            fSize = std::exchange(other.fSize, 0);
            fCapacity = std::exchange(other.fCapacity, 0);
        }
        return *this;
    }
    TGrowingArray(const TGrowingArray&) = delete;
    TGrowingArray& operator=(const TGrowingArray&) = delete;
    ~TGrowingArray() { std::free(fData); }

    // N more values at the end, to be written at the place returned. Runs for every piece of a
    // saved text, so it stays inline and growing stays out of line.
    [[gnu::always_inline]] T* Extend(std::size_t n) {
        if (fCapacity - fSize < n) Grow(n);
        T* at = fData + fSize;
        fSize += n;
        return at;
    }
    // Drops the last N values (room made by Extend and not used).
    void GiveBack(std::size_t n) { fSize -= n; }
    void push_back(T value) { *Extend(1) = value; }

    std::size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    void clear() { fSize = 0; }
    const T* data() const { return fData; }
    const T& operator[](std::size_t index) const { return fData[index]; }

private:
    static_assert(std::is_trivially_copyable_v<T>);

    // At least doubles the capacity.
    [[gnu::noinline]] void Grow(std::size_t n) {
        const std::size_t capacity = std::max({fCapacity * 2, fSize + n, 4096 / sizeof(T)});
        void* data = std::realloc(fData, capacity * sizeof(T));
        if (data == nullptr) throw std::bad_alloc();
        fData = static_cast<T*>(data);
        fCapacity = capacity;
    }

    T* fData = nullptr;
    std::size_t fSize = 0;
    std::size_t fCapacity = 0;
};

class TTextBuffer : public TGrowingArray<char> {
public:
    void Append(std::string_view text) {
        if (!text.empty()) std::memcpy(Extend(text.size()), text.data(), text.size());
    }
    void Append(char ch) { push_back(ch); }
    std::string_view View() const { return empty() ? std::string_view() : std::string_view(data(), size()); }
};

// Takes the lines of a TTextLines once they fill its spill size: a long text reaches its file in
// pieces that stay in the cache instead of as one large block at the end. Bytes are whole lines
// with their CR LF. False keeps the lines where they are and ends the spilling.
class TLineSink {
public:
    virtual bool TakeLines(std::string_view bytes) = 0;

protected:
    ~TLineSink() = default;
};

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
        fText.Append(line);
        EndLine();
    }
    // A line written in place: its text is appended to Text, then EndLine closes it.
    TTextBuffer& Text() { return fText; }
    void EndLine() {
        fEnds.push_back(fText.size());
        fText.Append(kLineEnd);
        if (fText.size() >= fSpillSize) Spill();
    }
    // Last, then the end of the line: a statement's ";" and its line end in one step.
    void EndLineWith(char last) {
        char* at = fText.Extend(1 + kLineEnd.size());
        at[0] = last;
        std::memcpy(at + 1, kLineEnd.data(), kLineEnd.size());
        fEnds.push_back(fText.size() - kLineEnd.size());
        if (fText.size() >= fSpillSize) Spill();
    }
    // The lines of Piece after these, as they stand.
    void Append(const TTextLines& piece) {
        const std::size_t base = fText.size();
        fText.Append(piece.Bytes());
        std::size_t* ends = piece.fEnds.empty() ? nullptr : fEnds.Extend(piece.fEnds.size());
        for (std::size_t i = 0; i < piece.fEnds.size(); ++i)
            ends[i] = base + piece.fEnds[i];
        if (fText.size() >= fSpillSize) Spill();
    }
    // From now on the lines go to Sink whenever they hold Size bytes or more.
    void SpillTo(TLineSink& sink, std::size_t size) {
        fSink = &sink;
        fSpillSize = size;
    }

    bool empty() const { return fEnds.empty(); }
    std::size_t size() const { return fEnds.size(); }
    void clear() {
        fText.clear();
        fEnds.clear();
    }
    std::string_view operator[](std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : fEnds[index - 1] + kLineEnd.size();
        return fText.View().substr(start, fEnds[index] - start);
    }
    std::string_view back() const { return (*this)[size() - 1]; }
    TIterator begin() const { return TIterator(*this, 0); }
    TIterator end() const { return TIterator(*this, size()); }

    // Every line with its CR LF: the bytes of the file.
    std::string_view Bytes() const { return fText.View(); }

private:
    void Spill() {
        if (fSink->TakeLines(Bytes()))
            clear();
        else
            fSpillSize = kNoSpill;
    }

    static constexpr std::size_t kNoSpill = ~std::size_t{0};

    TTextBuffer fText;
    TGrowingArray<std::size_t> fEnds; // end of each line's text in fText, before its CR LF
    TLineSink* fSink = nullptr;
    std::size_t fSpillSize = kNoSpill;
};

} // namespace kq
