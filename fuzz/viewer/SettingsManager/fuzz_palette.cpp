// Colour-scheme files (".cls") on any bytes: the whole file through the reader (text
// decoding, line ends), and each line through the line parser. Every line of five or more
// fields must give an entry, and the file must give one entry per such line.
#include "SettingsManager/ColorSchemeFile.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <QByteArray>
#include <QFile>
#include <QTextStream>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = vxfuzz::writeInput(data, size, "palette.cls");
    const ColorSchemeFile::ReadResult file = ColorSchemeFile::read(QString::fromStdString(path));
    if (!file.opened)
        std::abort();

    QFile again(QString::fromStdString(path));
    if (!again.open(QIODevice::ReadOnly))
        std::abort();
    QTextStream in(&again);
    QString line;
    int parsed = 0;
    bool conversionError = false;
    while (in.readLineInto(&line)) {
        colorEntry entry;
        if (ColorSchemeFile::parseLine(line, entry, conversionError))
            ++parsed;
    }
    if (parsed != file.entries.size() || conversionError != file.conversionError)
        std::abort();
    return 0;
}
