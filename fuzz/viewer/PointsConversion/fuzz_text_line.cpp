// The text (ASCII) point line parser on any bytes: the first line is taken as a layout
// string ("XYZIRGB"...), every later line is parsed by it and by the layout that its column
// count gives. Values the fields cannot hold (colours and classes out of range, non-finite
// numbers) must never reach a conversion the language leaves undefined.
#include "PointsConversion/AsciiLayout.h"
#include "support/QtFuzzSetup.h"

#include <QString>

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    const char* lineEnd = static_cast<const char*>(std::memchr(text, '\n', size));
    if (!lineEnd)
        lineEnd = end;
    AsciiLayout named;
    named.resolvePositionsByString(QString::fromLatin1(text, int(lineEnd - text)));
    SAsciiPoint point;
    for (const char* line = lineEnd < end ? lineEnd + 1 : end; line < end;) {
        const char* next = static_cast<const char*>(std::memchr(line, '\n', std::size_t(end - line)));
        if (!next)
            next = end;
        const int length = int(std::min<std::ptrdiff_t>(next - line, AsciiLayout::kMaxLineBytes));
        if (named.lettersFound > 0)
            named.parseLine(line, length, point);
        AsciiLayout::Tokens tokens;
        AsciiLayout byColumns;
        byColumns.resolvePositionsByString(AsciiLayout::layoutForColumns(AsciiLayout::tokenize(line, length, tokens)));
        byColumns.parseLine(line, length, point);
        line = next + 1;
    }
    return 0;
}
