#include "Common/PathCodec.h"

#include <QTextCodec>

#include <stdexcept>

namespace {

QTextCodec* cp1250()
{
    // Looked up once; QTextCodec instances live for the whole process.
    static QTextCodec* const codec = QTextCodec::codecForName("Windows-1250");
    if (!codec)
        throw std::runtime_error("PathCodec::cp1250 - the Windows-1250 codec is not available");
    return codec;
}

} // namespace

namespace PathCodec {

QByteArray toCp1250(const QString& text)
{
    return cp1250()->fromUnicode(text);
}

bool canEncodeCp1250(const QString& text)
{
    return cp1250()->canEncode(text);
}

QString fromCp1250(const QByteArray& bytes)
{
    return cp1250()->toUnicode(bytes);
}

QString utf8ThroughCp1250(const QString& text)
{
    return fromCp1250(text.toUtf8());
}

} // namespace PathCodec
