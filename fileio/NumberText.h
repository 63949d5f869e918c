#pragma once
// Numbers to and from text with "." as their point, whatever the process's locale. Qt sets
// the C library's locale from the user's desktop at start-up, and from then on the C
// library's own conversions of reals take a decimal comma under a Polish or German desktop:
// a file's "0.9993" reads as 0, and a message or a file written says "0,5". Every number in a
// file, a machine text or a message goes through these, or through std::from_chars and
// std::to_chars and Qt's C-locale conversions (QString::number, QString::toDouble,
// QLocale::c()). Plain functions, any thread.
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace NumberText {

// As printf's "%.*f": `decimals` digits after the point (std::to_string(double) is "%.6f").
inline std::string fixed(double value, int decimals = 6)
{
    // A fixed double has at most 309 integer digits, a sign and a point besides the decimals.
    std::string text(std::size_t(decimals < 0 ? 6 : decimals) + 320, '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                      decimals < 0 ? 6 : decimals);
    text.resize(std::size_t(result.ptr - text.data()));
    return text;
}

// As printf's "%.*g": `precision` significant digits, the shorter of plain and exponent form.
inline std::string general(double value, int precision = 6)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general,
                                      precision < 1 ? 1 : precision > 30 ? 30 : precision);
    return std::string(text, result.ptr);
}

// Whether the decimal number [begin, end) that no double holds is too large rather than too
// close to 0: whether its first significant digit stands at a power of ten above 0 (such a
// number is beyond 1e308 or below 1e-307, so the power tells them apart whatever the count
// of digits before the exponent).
inline bool beyondTheLargestDouble(const char* begin, const char* end)
{
    const char* p = begin;
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    long long power = 0;
    bool significant = false;
    bool fraction = false;
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.')
            fraction = true;
        else if (fraction && !significant)
            --power;
        else if (significant && !fraction)
            ++power;
        if (*p >= '1' && *p <= '9')
            significant = true;
    }
    long long exponent = 0;
    if (p != end) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        for (; p != end && exponent < 1000000; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return power + exponent > 0;
}

// The number [first, last) starts with, as the C library's atof reads it: leading blanks
// skipped, an optional sign, the longest decimal number (digits, ".", exponent; "inf", "nan")
// taken, +-HUGE_VAL beyond the double range and (almost) zero below it; 0 when the text does
// not start with a number. For formats whose rule is C's atof; a format that must tell a
// token that is no number from 0 uses std::from_chars on the whole token instead.
inline double leadingReal(const char* first, const char* last)
{
    while (first != last && std::strchr(" \t\n\r\v\f", *first) && *first != '\0')
        ++first;
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return 0.0;   // one sign only: "+-5" is no number
    }
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = *first == '-';
        if (!beyondTheLargestDouble(first, result.ptr))
            return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

inline double leadingReal(std::string_view text)
{
    return leadingReal(text.data(), text.data() + text.size());
}

// The whole number a file's token is: blanks around it, an optional sign and decimal digits
// ("010" is ten), nothing else; none for any other token (empty, "abc", "3.5", "12x") and for
// one outside [minimum, maximum], overflow included. Every integer read from a file goes
// through this with the range its field holds: C's atoi reads "abc" as 0, "3.5" as 3, and an
// overflow undefined.
// A file's token without the blanks around it and without one leading "+" (kept before a
// second sign, so that "+-5" stays no number).
inline std::string_view bareToken(std::string_view token)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!token.empty() && blank(token.front()))
        token.remove_prefix(1);
    while (!token.empty() && blank(token.back()))
        token.remove_suffix(1);
    if (token.size() > 1 && token.front() == '+' && token[1] != '-')
        token.remove_prefix(1);
    return token;
}

inline std::optional<long long> wholeNumber(std::string_view token, long long minimum, long long maximum)
{
    token = bareToken(token);
    long long value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || result.ec != std::errc() || result.ptr != token.data() + token.size() || value < minimum
        || value > maximum)
        return std::nullopt;
    return value;
}

// The real number a file's token is: blanks around it, an optional sign, decimal digits with
// "." as the point and an optional exponent ("12.5", "-3", "1e5"), nothing else; none for
// any other token (empty, "abc", "12,5", "1.5x", "inf", "nan") and for one beyond the double
// range. Every real read from a file whose field must tell a token that is no number from 0
// goes through this: C's atof reads "abc" as 0 and "12,5" as 12 (or 12.5 under a decimal
// comma).
inline std::optional<double> realNumber(std::string_view token)
{
    token = bareToken(token);
    const char* first = token.data();
    const char* last = first + token.size();
    // from_chars takes "inf" and "nan": a file's field is a number or nothing.
    for (const char* p = first; p != last; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-' || *p == '+' || *p == 'e' || *p == 'E'))
            return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (token.empty() || result.ptr != last || !std::isfinite(value))
        return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        if (beyondTheLargestDouble(first, last))
            return std::nullopt;
        return *first == '-' ? -0.0 : 0.0; // below the smallest double: as close to 0 as one comes
    }
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

// The C library's number and character rules held to C, after Qt's application object has
// set the user's locale at its start (setlocale(LC_ALL, "")): every program's main calls it
// once, right after that object (before it, where there is none) and before any other thread
// or library runs, as a net under the libraries (GDAL's and PROJ's drivers, Mesa's shader
// compiler). Numbers (LC_NUMERIC "C"): a Polish or German desktop's decimal comma would reach
// every number the C library reads or writes. Characters (LC_CTYPE "C.UTF-8", plain "C" where
// the machine lacks it): under a Turkish or Azerbaijani desktop tolower('I') is not 'i', and a
// library's case-blind match of names fails (PROJ's datum names: a survey's WKT loses its
// datum's code). Messages (LC_MESSAGES) and Qt's own display (QLocale::system(), read from the
// environment, not from here) follow the desktop. Our own code never relies on this: its unit
// tests run under a decimal-comma locale.
inline void holdCLocale()
{
    std::setlocale(LC_NUMERIC, "C");
    if (!std::setlocale(LC_CTYPE, "C.UTF-8") && !std::setlocale(LC_CTYPE, "C.utf8"))
        std::setlocale(LC_CTYPE, "C");
}

} // namespace NumberText
