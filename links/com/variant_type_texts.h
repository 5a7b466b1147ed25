#pragma once
// The texts the object browser shows for types, by variant type number, and the variant type
// that each D-Bus type stands for.

#include <string>

namespace kq::links {

// The text of variant type Number; empty for numbers without one.
std::string VariantTypeText(int number);

// The variant type a D-Bus signature stands for: 24 (none) for an empty one.
int VariantTypeOfSignature(const std::string& signature);

} // namespace kq::links
