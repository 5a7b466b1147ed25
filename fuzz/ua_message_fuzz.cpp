// The OPC UA binary decoder on outside bytes: the first byte of each step picks what to read next
// (the shapes a server's answers are made of), until the message ends or is found malformed.
#include <cstdint>
#include <string>

#include "links/opc/ua/ua_binary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kq::links::opc::ua;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TNodeId parsed;
    if (ParseNodeId(bytes, parsed)) (void)NodeIdText(parsed);
    TReader reader(bytes);
    try {
        while (reader.Left() > 0) {
            std::string body;
            switch (reader.Byte() % 8) {
            case 0: (void)reader.Variant(); break;
            case 1: (void)reader.DataValue(); break;
            case 2: (void)NodeIdText(reader.ExpandedNodeId()); break;
            case 3: (void)reader.ExtensionObject(body); break;
            case 4: reader.SkipDiagnosticInfos(); break;
            case 5: (void)reader.LocalizedText(); break;
            case 6: (void)reader.QualifiedName(); break;
            default: {
                const std::size_t count = reader.ArrayLength(4);
                for (std::size_t i = 0; i < count; ++i) (void)reader.String();
            }
            }
        }
    } catch (const EUABinary&) {
        // A malformed message is refused; that is the expected end.
    }
    return 0;
}
