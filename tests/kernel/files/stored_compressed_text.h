#pragma once
// The compressed text form of a text stored without compression (zlib level 0): the text stands in
// the stream as it is, so a byte of it can be changed in place and the stream stays sound but for
// its check value.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "kernel/files/compression.h"

namespace kq::testing {

inline std::string StoredCompressedText(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string stream(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                        reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 0),
              Z_OK);
    stream.resize(size);
    return std::string(kCompressedTextMarker) + stream;
}

} // namespace kq::testing
