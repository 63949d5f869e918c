// The text point line rule on any bytes: the first line is taken as a layout string
// ("XYZIRGB"...), every later line is split and read by it and by the layout that its column
// count gives. Values the fields cannot hold (colours and classes out of range, non-finite
// numbers) must never reach a conversion the language leaves undefined, and a line's split
// never reads past its bytes.
#include "pointread/TextPointLine.h"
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
    TextPointLine::SLayout named;
    const bool haveNamed = TextPointLine::layoutForLetters(QString::fromLatin1(text, int(lineEnd - text)), named);
    TextPointLine::SValues point;
    for (const char* line = lineEnd < end ? lineEnd + 1 : end; line < end;) {
        TextPointLine::Tokens tokens;
        int count = 0;
        const char* next = TextPointLine::split(line, end, tokens, count);
        if (haveNamed)
            TextPointLine::read(tokens, count, named, point);
        TextPointLine::SLayout byColumns;
        if (TextPointLine::layoutForCount(count, byColumns))
            TextPointLine::read(tokens, count, byColumns, point);
        line = next + 1;
    }
    return 0;
}
