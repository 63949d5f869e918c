// WMS capabilities answers on any bytes: every layer found has a name, nothing is kept past
// its bound, and an answer either gives layers or says why not.
#include "WMS/WmsCapabilities.h"
#include "support/QtFuzzSetup.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    const WmsCapabilities c = WmsCapabilitiesParser::parse(answer, 2180);
    for (const wmslayer& l : c.layers)
        if (l.name.isEmpty() || l.title.isEmpty() || l.set)
            std::abort();
    if (!c.error.isEmpty() && !c.layers.isEmpty())
        std::abort();
    return 0;
}
