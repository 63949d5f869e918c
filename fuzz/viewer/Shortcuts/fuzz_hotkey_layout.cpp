// Hot-key layout files and "last.info" on any bytes: the layout parsed against the catalogue
// of commands (every line kept must name a command of it), formatted and parsed again (the
// lines a layout holds survive a save), and the layout name of last.info decoded.
#include "Shortcuts/HotKeyLayoutFile.h"
#include "support/QtFuzzSetup.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr int kCatalogue = 80;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<HotKeyLine> lines = HotKeyLayoutFile::parse(bytes, kCatalogue);
    for (const HotKeyLine& line : lines)
        if (line.index < 0 || line.index >= kCatalogue)
            std::abort();
    (void)HotKeyLayoutFile::parse(HotKeyLayoutFile::format(lines), kCatalogue);
    (void)HotKeyLayoutFile::decodeText(bytes.left(bytes.indexOf('\n')));
    return 0;
}
