// The receiving side of the local command link on any bytes: the stream cut into frames as
// they arrive (in pieces whose sizes the input's first byte sets), and each document turned
// into a command. A peer's bytes may fail, never crash or make the reader allocate for a
// count it claims.
#include "Commands/CommandLinkFrame.h"
#include "Commands/ServerCommandsParser.h"
#include "support/QtFuzzSetup.h"

#include <exception>
#include <optional>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) + 1;
    CommandLinkFrame::FrameReader reader;
    try {
        for (std::size_t at = 1; at < size; at += piece) {
            reader.append(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(std::min(piece, size - at))));
            while (std::optional<QString> document = reader.next()) {
                try {
                    (void)ServerCommandsParser().parseCommandFromXml(*document);
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
        // A broken stream: the session closes it.
    }
    return 0;
}
