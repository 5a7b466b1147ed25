#pragma once
// The exceptions of the OPC client: every failure of the library raises one of them, and none is
// shown by the library itself.

#include <cstdint>
#include <string>

#include "kernel/services/link_services.h"

namespace kq::links::opc {

class EOPCLoadFromFile : public EOPCBase {
public:
    using EOPCBase::EOPCBase;
};

// A failure with the server's result code.
class EOPCResult : public EOPCBase {
public:
    EOPCResult(const std::string& message, std::int32_t result) : EOPCBase(message), Result(result) {}
    std::int32_t Result;
};

#define KQ_OPC_RESULT_ERROR(Name)                                                                          \
    class Name : public EOPCResult {                                                                       \
    public:                                                                                                \
        using EOPCResult::EOPCResult;                                                                      \
    };
KQ_OPC_RESULT_ERROR(EOPCConnectError)
KQ_OPC_RESULT_ERROR(EOPCGroupError)
KQ_OPC_RESULT_ERROR(EOPCPublicGroupError)
KQ_OPC_RESULT_ERROR(EOPCItemError)
KQ_OPC_RESULT_ERROR(EOPCSyncError)
KQ_OPC_RESULT_ERROR(EOPCASyncError)
KQ_OPC_RESULT_ERROR(EOPCASync2Error)
#undef KQ_OPC_RESULT_ERROR

} // namespace kq::links::opc
