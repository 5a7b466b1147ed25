// The OPC UA binary decoder on outside bytes: the first byte of each step picks what to read next
// (the shapes a server's answers are made of: values, the headers of secure conversation chunks,
// the answers to OpenSecureChannel, GetEndpoints, FindServers and CreateSession), until the message
// ends or is found malformed.
#include <cstdint>
#include <string>

#include "links/opc/ua/ua_binary.h"
#include "links/opc/ua/ua_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kq::links::opc::ua;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TNodeId parsed;
    if (ParseNodeId(bytes, parsed)) (void)NodeIdText(parsed);
    TReader reader(bytes);
    try {
        while (reader.Left() > 0) {
            std::string body;
            switch (reader.Byte() % 14) {
            case 0: (void)reader.Variant(); break;
            case 1: (void)reader.DataValue(); break;
            case 2: (void)NodeIdText(reader.ExpandedNodeId()); break;
            case 3: (void)reader.ExtensionObject(body); break;
            case 4: reader.SkipDiagnosticInfos(); break;
            case 5: (void)reader.LocalizedText(); break;
            case 6: (void)reader.QualifiedName(); break;
            case 7: {
                const std::size_t count = reader.ArrayLength(4);
                for (std::size_t i = 0; i < count; ++i) (void)reader.String();
                break;
            }
            case 8: (void)ReadResponseHeader(reader); break;
            case 9: (void)ReadOpenChannelResponse(reader); break;
            case 10: (void)ReadEndpointDescriptions(reader); break;
            case 11: (void)ReadApplicationDescriptions(reader); break;
            case 12: (void)ReadCreateSessionResponse(reader); break;
            default: {
                // The rest is one chunk: its headers, the sequence header and the answer's type.
                TReader chunk(bytes, ReadChunkHeader(bytes.substr(reader.Position())).Size + reader.Position());
                chunk.UInt32();
                chunk.UInt32();
                (void)chunk.NodeId();
                return 0;
            }
            }
        }
    } catch (const EUABinary&) {
        // A malformed message is refused; that is the expected end.
    }
    return 0;
}
