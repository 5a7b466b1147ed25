#pragma once
// An enumeration over a list that a back end made in full.

#include <vector>

#include "links/opc/opc_interfaces.h"

namespace kq::links::opc {

template <typename T>
class TListEnum : public IOPCEnum<T> {
public:
    explicit TListEnum(std::vector<T> entries) : Entries_(std::move(entries)) {}
    HRESULT Next(std::size_t count, std::vector<T>& out) override {
        std::size_t given = 0;
        for (; given < count && Next_ < Entries_.size(); ++given) out.push_back(Entries_[Next_++]);
        return given == count ? S_OK : S_FALSE;
    }

private:
    std::vector<T> Entries_;
    std::size_t Next_ = 0;
};

} // namespace kq::links::opc
