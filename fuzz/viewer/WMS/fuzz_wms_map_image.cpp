// GetMap answers on any bytes, under the content type the first byte picks: an answer is a
// map within the size bound or a cause for the status line, never both and never neither.
#include "WMS/WmsMapReply.h"
#include "support/QtFuzzSetup.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kTypes[] = {"image/png", "image/jpeg", "image/tiff", "image/gif",
                                         "application/vnd.ogc.se_xml", "text/xml", "text/html", ""};
    const QString type = QString::fromLatin1(kTypes[data[0] % 8]);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // A small bound, so that the size check is met by small inputs too.
    const WmsMapReply reply = WmsMapReplyReader::read(body, type, 64);
    if (reply.image.isNull() == reply.cause.isEmpty())
        std::abort();
    if (!reply.image.isNull() && (reply.image.width() > 64 || reply.image.height() > 64))
        std::abort();
    if (reply.logText.size() > 4 * WmsMapReplyReader::kLoggedBytes + 200)
        std::abort();
    (void)WmsMapReplyReader::serviceException(body);
    return 0;
}
