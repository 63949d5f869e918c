#include "Common/LocalPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

constexpr char16_t kKeptByte = 0xDC00; // + the byte, for a byte of 0x80 and above

// The length of the well-formed UTF-8 sequence at `p` (shortest form, no surrogates, at most
// U+10FFFF), and its code point; 0 when the byte there begins none.
int sequenceAt(const unsigned char* p, const unsigned char* end, char32_t& code)
{
    const unsigned char b = *p;
    int length = 0;
    char32_t lowest = 0;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        code = b & 0x1F;
        lowest = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        code = b & 0x0F;
        lowest = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        code = b & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}


bool isKept(QChar c)
{
    return c.unicode() >= kKeptByte + 0x80 && c.unicode() <= kKeptByte + 0xFF;
}

// `bytes` converted from one encoding to another; none when they are not of the first.
std::optional<QByteArray> converted(const QByteArray& bytes, const char* fromEncoding, const char* toEncoding)
{
    iconv_t convert = iconv_open(toEncoding, fromEncoding);
    if (convert == iconv_t(-1))
        return std::nullopt;
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char* from = in.data();
    std::size_t left = std::size_t(in.size());
    char* to = out.data();
    std::size_t room = std::size_t(out.size());
    const std::size_t done = iconv(convert, &from, &left, &to, &room);
    iconv_close(convert);
    if (done == std::size_t(-1) || left != 0)
        return std::nullopt;
    out.truncate(int(out.size() - qsizetype(room)));
    return out;
}

// The runs of a text in order: each run of characters beyond ASCII that holds a kept byte
// (`kept`: its bytes are of the desktop's encoding, "\xC2\xAC\xCE\xCC" is EUC-JP's "測量"
// though its first two bytes are also UTF-8's "¬"), and each run of other characters.
template <typename Each>
void eachRun(const QString& text, Each each)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const bool wide = text.at(start).unicode() >= 0x80;
        qsizetype end = start;
        bool kept = false;
        while (end < text.size() && (text.at(end).unicode() >= 0x80) == wide)
            kept = isKept(text.at(end++)) || kept;
        each(text.mid(start, end - start), wide && kept);
        start = end;
    }
}
} // namespace

namespace LocalPath {

QByteArray toBytes(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        if (u >= kKeptByte + 0x80 && u <= kKeptByte + 0xFF) {
            bytes += char(u - kKeptByte);
            continue;
        }
        char32_t code = u;
        if (QChar::isHighSurrogate(u) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(u, name.at(++i).unicode());
        bytes += QString::fromUcs4(&code, 1).toUtf8();
    }
    return bytes;
}

QString fromBytes(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        char32_t code = 0;
        const int length = sequenceAt(p, end, code);
        if (length == 0) {
            name += QChar(char16_t(kKeptByte + *p));
            ++p;
            continue;
        }
        if (code < 0x10000)
            name += QChar(char16_t(code));
        else
            name += QString::fromUcs4(&code, 1);
        p += length;
    }
    return name;
}

QString shown(const QString& name)
{
    // Most texts hold no kept byte: they are themselves, without asking for the encoding (a
    // locale object each time), as the project tree asks for each row it paints.
    if (std::none_of(name.cbegin(), name.cend(), isKept))
        return name;
    const QByteArray encoding = desktopEncoding().toLatin1();
    QString text;
    eachRun(name, [&](const QString& run, bool kept) {
        const auto decoded = kept ? converted(toBytes(run), encoding.constData(), "UTF-8") : std::nullopt;
        if (!kept) {
            text += run;
        } else if (decoded) {
            text += QString::fromUtf8(*decoded);
        } else {
            for (QChar c : run)
                text += isKept(c) ? QChar(QChar::ReplacementCharacter) : c;
        }
    });
    return text;
}

QByteArray forTerminal(const QString& text)
{
    const QByteArray encoding = desktopEncoding().toLatin1();
    if (encoding == "UTF-8")
        return toBytes(text);
    const QByteArray target = encoding + "//TRANSLIT";
    QByteArray bytes;
    eachRun(text, [&](const QString& run, bool kept) {
        if (kept) {
            bytes += toBytes(run);
            return;
        }
        const auto out = converted(run.toUtf8(), "UTF-8", target.constData());
        bytes += out ? *out : QByteArray(run.size(), '?');
    });
    return bytes;
}

QString missingText(const QString& name)
{
    if (isLost(name))
        return lostText(name);
    return QCoreApplication::translate("LocalPath", "%1: no such file").arg(shown(name));
}

QString desktopEncoding()
{
    // The user's LC_CTYPE as the environment gives it, in a locale object of its own: the
    // program's own is held to C.UTF-8 (NumberText::holdCLocale).
    const locale_t desktop = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (desktop == locale_t(0))
        return QStringLiteral("UTF-8");
    const QString encoding = QString::fromLatin1(nl_langinfo_l(CODESET, desktop));
    freelocale(desktop);
    return encoding == QLatin1String("ANSI_X3.4-1968") ? QStringLiteral("ASCII") : encoding;
}

bool isLost(const QString& name)
{
    return name.contains(QChar::ReplacementCharacter);
}

QString lostText(const QString& name)
{
    return QCoreApplication::translate("LocalPath",
                                       "\u201C%1\u201D: the name is written in %2, the desktop's encoding, and reached "
                                       "the program without its characters; it cannot be opened by this name. Name it "
                                       "on the command line, or rename it in UTF-8.")
        .arg(name, desktopEncoding());
}

bool exists(const QString& name)
{
    // The program's own resources (":/settingsSets/...") are Qt's to look at.
    if (name.startsWith(QLatin1String(":/")))
        return QFileInfo::exists(name);
    struct stat st;
    return !name.isEmpty() && ::stat(toBytes(name).constData(), &st) == 0;
}

std::optional<FileIdentity> identity(const QString& name)
{
    struct stat st;
    if (name.isEmpty() || name.startsWith(QLatin1String(":/")) || ::stat(toBytes(name).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity(quint64(st.st_dev), quint64(st.st_ino));
}

bool isFile(const QString& name)
{
    if (name.startsWith(QLatin1String(":/")))
        return QFileInfo(name).isFile();
    struct stat st;
    return !name.isEmpty() && ::stat(toBytes(name).constData(), &st) == 0 && S_ISREG(st.st_mode);
}


QString absolute(const QString& name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    // The working folder by its bytes: QDir::currentPath() takes it as UTF-8.
    char* const working = ::getcwd(nullptr, 0);
    if (!working)
        return QDir::cleanPath(name);
    const QString folder = fromBytes(QByteArray(working));
    std::free(working);
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

QString folderOf(const QString& name)
{
    const QString path = absolute(name);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString canonical(const QString& name)
{
    if (name.isEmpty())
        return QString();
    char* resolved = ::realpath(toBytes(name).constData(), nullptr);
    if (!resolved)
        return QString();
    const QString path = fromBytes(QByteArray(resolved));
    std::free(resolved);
    return path;
}

} // namespace LocalPath
