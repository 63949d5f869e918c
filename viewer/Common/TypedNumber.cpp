#include "Common/TypedNumber.h"

#include "Common/StringUtils.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

// Marks that only steer the direction of the text (the Arabic letter mark of an Arabic minus
// sign, the left-to-right mark of a Persian one, embeddings and isolates a copied text holds).
bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)
        || u == 0x200B || u == 0xFEFF;
}

// What people type between digit groups, in two kinds: blanks (the ordinary, no-break, narrow
// no-break, thin and figure spaces) and apostrophes (ASCII and typographic).
constexpr QChar kBlank = u' ';
constexpr QChar kApostrophe = u'\'';

QChar groupKind(QChar c)
{
    switch (c.unicode()) {
    case u' ': case 0x00A0: case 0x202F: case 0x2009: case 0x2007: case 0x3000:
        return kBlank;
    case u'\'': case 0x2019: case 0x02BC: case 0xFF07:
        return kApostrophe;
    default:
        return c;
    }
}

QString withoutDirectionMarks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isDirectionMark(c))
            out += c;
    return out;
}

// One character of the locale's, without its direction marks; a null character when the
// locale's text is longer.
QChar single(const QString& localeText)
{
    const QString bare = withoutDirectionMarks(localeText);
    return bare.size() == 1 ? bare.front() : QChar();
}

// The text with the digits of any one script as ASCII digits, every minus and plus sign and
// the exponent as '-', '+' and 'e', and group marks of one kind as one character; empty when
// the digits come from two scripts.
QString normalized(const QString& text, const QLocale& locale)
{
    const QChar minus = single(locale.negativeSign());
    const QChar plus = single(locale.positiveSign());
    const QChar exponent = single(locale.exponential());
    QString out;
    out.reserve(text.size());
    char16_t zero = 0;
    for (QChar c : withoutDirectionMarks(text).trimmed()) {
        if (c.isDigit()) {
            const int d = c.digitValue();
            const char16_t z = char16_t(c.unicode() - d);
            if (zero != 0 && z != zero)
                return QString();
            zero = z;
            out += QChar(u'0' + d);
        } else if (c == minus || c.unicode() == 0x2212 || c.unicode() == 0xFE63 || c.unicode() == 0xFF0D) {
            out += u'-';
        } else if (c == plus || c.unicode() == 0xFF0B) {
            out += u'+';
        } else if (c == exponent || c == u'E' || c.unicode() == 0xFF25 || c.unicode() == 0xFF45) {
            out += u'e';
        } else if (c.unicode() == 0xFF0E || c.unicode() == 0xFF0C) {
            // A Japanese or Chinese input method's full-width point and comma, typed with its
            // full-width digits: they mean what their ASCII forms mean.
            out += QChar(c.unicode() - 0xFF0E + u'.');
        } else {
            out += groupKind(c);
        }
    }
    return out;
}

// How the locale groups the integer digits, read from its own form of a long number: the
// size of the last group and of those before it (3 and 3; India's 12,34,56,789: 3 and 2).
struct Grouping {
    int last = 3;
    int other = 3;
};

Grouping groupingOf(QLocale locale)
{
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString shown = locale.toString(Q_INT64_C(1234567890123));
    QList<int> sizes{0};
    for (QChar c : shown) {
        if (c.isDigit())
            ++sizes.back();
        else if (sizes.back() > 0)
            sizes.append(0);
    }
    Grouping g;
    if (sizes.size() >= 3 && sizes.back() > 0) {
        g.last = sizes.back();
        g.other = sizes.at(sizes.size() - 2);
    }
    return g;
}

bool wholeGroups(const QList<int>& sizes, const Grouping& g)
{
    if (sizes.size() == 1)
        return true;
    if (sizes.back() != g.last || sizes.front() < 1 || sizes.front() > g.other)
        return false;
    for (qsizetype i = 1; i + 1 < sizes.size(); ++i)
        if (sizes.at(i) != g.other)
            return false;
    return true;
}

// One form of a normalized text: `point` before the decimals, `groups` (normalized marks)
// between whole groups of integer digits, of one kind throughout; an exponent after it.
std::optional<double> readForm(const QString& text, QChar point, const QString& groups, const Grouping& grouping)
{
    std::string plain;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            plain += '-';
        ++i;
    }
    QList<int> sizes{0};
    QChar mark;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            ++sizes.back();
            plain += char(c.unicode());
        } else if (c != point && groups.contains(c)) {
            if (sizes.back() == 0 || (!mark.isNull() && c != mark))
                return std::nullopt;
            mark = c;
            sizes.append(0);
        } else {
            break;
        }
    }
    if (!wholeGroups(sizes, grouping) && !wholeGroups(sizes, Grouping{}))
        return std::nullopt;
    // Nobody groups the digits of a number that starts with 0: "0.125" is no 125.
    const std::size_t firstDigit = plain.empty() || plain.front() != '-' ? 0 : 1;
    if (sizes.size() > 1 && plain.size() > firstDigit && plain[firstDigit] == '0')
        return std::nullopt;
    int digits = 0;
    for (int s : sizes)
        digits += s;
    if (i < n && text[i] == point) {
        // from_chars wants a digit on each side of the point: ".5" and "5." are typed too.
        if (digits == 0)
            plain += '0';
        plain += '.';
        const int before = digits;
        for (++i; i < n && text[i].isDigit(); ++i, ++digits)
            plain += char(text[i].unicode());
        if (digits == before)
            plain += '0';
        if (digits == 0)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && text[i] == u'e') {
        plain += 'e';
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            plain += char(text[i++].unicode());
        const qsizetype first = i;
        for (; i < n && text[i].isDigit(); ++i)
            plain += char(text[i].unicode());
        if (i == first)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString quoted(const QString& text)
{
    return QStringLiteral("\u201C%1\u201D").arg(text.trimmed());
}

// How the user types the value so that both forms read it alike: with the desktop's own
// decimal sign and no groups ("1,5" on a German desktop), or, where that is still read two
// ways or differently, in the window's form with its blank groups ("1 500").
QString typedWithOneReading(double value, const QLocale& locale)
{
    const QString shortest = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = shortest.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(shortest.size() - point - 1);
    QLocale own = locale;
    own.setNumberOptions(QLocale::OmitGroupSeparator);
    for (const QString& typed : {own.toString(value, 'f', decimals), StringUtils::DoubleToMilions(value, decimals)}) {
        const auto back = TypedNumber::read(typed, locale);
        if (back && *back == value)
            return typed;
    }
    return shortest;
}

} // namespace

namespace TypedNumber {

Reading readText(const QString& text, const QLocale& locale)
{
    Reading r;
    const QString t = normalized(text, locale);
    if (t.isEmpty())
        return r;
    const QString marks = QString(kBlank) + kApostrophe;
    const auto window = readForm(t, u'.', marks, Grouping{});
    std::optional<double> users;
    if (const QChar point = single(locale.decimalPoint()); !point.isNull()) {
        const QChar own = groupKind(single(locale.groupSeparator()));
        users = readForm(t, point, own.isNull() ? marks : marks + own, groupingOf(locale));
    }
    if (window && users && *window != *users) {
        r.kind = Reading::Kind::TwoWays;
        r.value = *window;
        r.usersValue = *users;
    } else if (window || users) {
        r.kind = Reading::Kind::Number;
        r.value = window ? *window : *users;
    }
    return r;
}

std::optional<double> read(const QString& text, const QLocale& locale)
{
    const Reading r = readText(text, locale);
    if (r.kind != Reading::Kind::Number)
        return std::nullopt;
    return r.value;
}

std::optional<double> readShown(const QString& text)
{
    const QString t = normalized(text, QLocale::c());
    if (t.isEmpty())
        return std::nullopt;
    return readForm(t, u'.', QString(kBlank) + kApostrophe, Grouping{});
}

std::optional<qint64> readWhole(const QString& text, qint64 minimum, qint64 maximum, QString* why,
                                const QLocale& locale)
{
    const Reading r = readText(text, locale);
    QString refused;
    if (r.kind != Reading::Kind::Number)
        refused = r.kind == Reading::Kind::TwoWays ? twoWays(text, r, locale) : notANumber(text);
    else if (std::trunc(r.value) != r.value)
        refused = notAWholeNumber(text);
    else if (r.value < double(minimum) || r.value > double(maximum))
        refused = outOfRange(text, double(minimum), double(maximum), 0);
    else
        return qint64(r.value);
    if (why)
        *why = refused;
    return std::nullopt;
}

QString notANumber(const QString& text)
{
    return QCoreApplication::translate("TypedNumber", "%1 is not a number.").arg(quoted(text));
}

QString twoWays(const QString& text, const Reading& reading, const QLocale& locale)
{
    return QCoreApplication::translate("TypedNumber",
                                       "%1 is read two ways: %2 with the point as the decimal point, or %3 with "
                                       "the point between digit groups. Type %2 or %3.")
        .arg(quoted(text), typedWithOneReading(reading.value, locale), typedWithOneReading(reading.usersValue, locale));
}

QString refusal(const QString& text, const QLocale& locale)
{
    const Reading r = readText(text, locale);
    switch (r.kind) {
    case Reading::Kind::Number:
        return QString();
    case Reading::Kind::TwoWays:
        return twoWays(text, r, locale);
    case Reading::Kind::None:
        break;
    }
    return notANumber(text);
}

QString outOfRange(const QString& text, double minimum, double maximum, int decimals)
{
    return QCoreApplication::translate("TypedNumber", "%1 is out of range: the value lies from %2 to %3.")
        .arg(quoted(text), StringUtils::DoubleToMilions(minimum, decimals),
             StringUtils::DoubleToMilions(maximum, decimals));
}

QString notAWholeNumber(const QString& text)
{
    return QCoreApplication::translate("TypedNumber", "%1 is not a whole number.").arg(quoted(text));
}

} // namespace TypedNumber
