#include "Common/ErrorText.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cerrno>
#include <new>
#include <system_error>

namespace {

// The core's category (Common/LogCategories.h) by its name: the server plug-in compiles this
// file without the viewer's categories.
Q_LOGGING_CATEGORY(lcCore, "vexal.core")

// Where in the code: a qualified name ("LasHeader::parse", "A::B::~B") or one name of the
// code's own shape, a small letter or digit followed by a capital ("SafeFileWriter",
// "cacheWriter"), then " - ". A user's word ("Survey - north.las") has no such capital.
const QString kWhereName = QStringLiteral(
    "(?:[A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_~][A-Za-z0-9_]*)+|[A-Za-z_][A-Za-z0-9_]*[a-z0-9][A-Z][A-Za-z0-9_]*) - ");

QString threadShortText()
{
    return QCoreApplication::translate("ErrorText",
                                       "not enough memory to start another thread of work. Close other programs or "
                                       "open fewer clouds at once, then try again");
}

// Takes out the file a part opens with ("<file>: ") at `at` when it is the one the caller
// names, or one the text has named before: said once is enough.
void dropFileSaidBefore(QString& text, qsizetype at, const QString& fileNamed)
{
    const qsizetype colon = text.indexOf(QLatin1String(": "), at);
    if (colon <= at)
        return;
    const QString file = text.mid(at, colon - at);
    if (file.contains(QLatin1Char('\n')))
        return;
    if (file == fileNamed || (file.contains(QLatin1Char('/')) && text.left(at).contains(file)))
        text.remove(at, colon - at + 2);
}

} // namespace

QString memoryShortText()
{
    return QCoreApplication::translate("ErrorText",
                                       "not enough memory: the program could not get the memory this needs. Close "
                                       "other programs or open fewer clouds at once, then try again");
}

QString userErrorText(const QString& text, const QString& fileNamed)
{
    // The names C++ gives memory exhausted; "Bad::alloc" is an older build's spelling.
    static const QRegularExpression kMemoryNames(
        QStringLiteral("(?:std::)?bad_alloc(?: error)?|Bad::alloc(?: error)?|std::bad_array_new_length"));
    // A thread the system refused: the whole part is the system's text of EAGAIN.
    static const QRegularExpression kThreadRefused(
        QStringLiteral("(?:^|(?<=: )|(?<=\\n))Resource temporarily unavailable(?=$|\\n)"));
    static const QRegularExpression kWhere(QStringLiteral("(?:^|(?<=: )|(?<=\\n))") + kWhereName);
    static const QRegularExpression kWhereHere(kWhereName);

    QString rest = text;
    rest.replace(kMemoryNames, memoryShortText());
    rest.replace(kThreadRefused, threadShortText());
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch m = kWhere.match(rest, from);
        if (!m.hasMatch())
            break;
        const qsizetype at = m.capturedStart();
        rest.remove(at, m.capturedLength());
        // "LasReader::readBlock - LazChunkTable::read - /d/a.laz: ..." has two in a row.
        for (QRegularExpressionMatch next = kWhereHere.match(rest, at, QRegularExpression::NormalMatch,
                                                             QRegularExpression::AnchorAtOffsetMatchOption);
             next.hasMatch();
             next = kWhereHere.match(rest, at, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption))
            rest.remove(at, next.capturedLength());
        if (at > 0)
            dropFileSaidBefore(rest, at, fileNamed);
        from = at;
    }
    if (!fileNamed.isEmpty() && rest.startsWith(fileNamed + QLatin1String(": ")))
        rest = rest.mid(fileNamed.size() + 2);
    if (rest != text)
        qCDebug(lcCore).noquote() << "failure said as" << rest << "- in full:" << text;
    return rest;
}

bool isMemoryShortage(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return true;
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
        const std::error_code code = system->code();
        const bool errnoKind = code.category() == std::generic_category() || code.category() == std::system_category();
        return errnoKind && (code.value() == EAGAIN || code.value() == ENOMEM);
    }
    return false;
}

QString userErrorText(const std::exception& e, const QString& fileNamed)
{
    const QString full = QString::fromLocal8Bit(e.what());
    if (isMemoryShortage(e)) {
        const bool thread = dynamic_cast<const std::system_error*>(&e) != nullptr
                            && static_cast<const std::system_error&>(e).code().value() == EAGAIN;
        qCDebug(lcCore).noquote() << "memory short:" << full;
        return thread ? threadShortText() : memoryShortText();
    }
    return userErrorText(full.trimmed(), fileNamed);
}
