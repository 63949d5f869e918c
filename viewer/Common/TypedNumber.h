#pragma once
// The one reader of a number the user types into a field, a spin box or a table cell, and the
// texts with which a field refuses one. Plain functions, any thread.
//
// The window shows numbers as "636 729.50" (StringUtils::DoubleToMilions): "." before the
// decimals, blanks between the digit groups, ASCII digits, whatever the desktop's language, so
// that what a field shows reads back. A typed text is read in that form first, then in the
// user's own (QLocale(): "636 729,5" on a French desktop, "636.729,5" on a German one, "١٢٫٥"
// on an Egyptian one, "１２３．５" from a Japanese input method). Either way digits may be
// grouped by the locale's own separator or by
// the marks people type instead of it: an ordinary, no-break or thin space, an ASCII or
// typographic apostrophe; the groups must be whole (three digits, or the locale's own sizes
// such as India's 12,34,567), so that "1,5" on an English desktop is refused rather than read
// as 15. Digits may be those of any one script (ASCII, Arabic-Indic, Devanagari, full-width).
//
// A text the two forms read as two numbers is none of them: on a German, Spanish or Brazilian
// desktop "1.500" is 1.5 in the window's form and fifteen hundred in the user's, and the
// reader never guesses which was meant. It says both and how to type each (twoWays()); a field
// refuses it so, whatever it holds. "1.234.567" and "1.234,5" have one reading and are taken.
// A text the window wrote itself is read in the window's form alone (readShown()): a field
// showing "1.500" holds 1.5.
//
// What is none of these is no number: the reader says so, and never gives 0 for it. Numbers in
// files and machine texts are not read here (fileio/NumberText.h, std::from_chars): they are
// C-only and never take the user's form.
#include <QLocale>
#include <QString>

#include <optional>

namespace TypedNumber {

// What a typed text holds: one number, none, or two (the window's form and the user's read it
// differently).
struct Reading {
    enum class Kind { Number, None, TwoWays };
    Kind kind = Kind::None;
    double value = 0.0;       // Number: the number; TwoWays: the window's form's reading
    double usersValue = 0.0;  // TwoWays: the user's form's reading
};

// The reading of the text, blanks around it ignored; a value beyond the double range is none
// (never infinite or NaN).
Reading readText(const QString& text, const QLocale& locale = QLocale());
// The number the text holds in one reading; none for text that is no number or reads two ways.
std::optional<double> read(const QString& text, const QLocale& locale = QLocale());
// The number of a text in the window's own form ("636 729.50", "1.500"), as the window wrote
// it into a field: never the user's form.
std::optional<double> readShown(const QString& text);

// The whole number from `minimum` to `maximum` the text holds; none for any other text, and
// then `why` (when given) says why: refusal(), notAWholeNumber() or outOfRange(). For a port,
// a class number, a view number.
std::optional<qint64> readWhole(const QString& text, qint64 minimum, qint64 maximum, QString* why = nullptr,
                                const QLocale& locale = QLocale());

// Why a field refuses the text, for its tool tip and the status line: "“1,2,3” is not a
// number." The text is shown as typed, trimmed.
QString notANumber(const QString& text);
// "“1.500” is read two ways: 1,5 with the point as the decimal point, or 1 500 with the point
// between digit groups. Type 1,5 or 1 500." Each way is shown as it is typed with one reading.
QString twoWays(const QString& text, const Reading& reading, const QLocale& locale = QLocale());
// Why the text is no number for a field: twoWays() or notANumber(); empty when it is one.
QString refusal(const QString& text, const QLocale& locale = QLocale());
// "“5 000” is out of range: the value lies from 0 to 1 000." (the bounds in the shown form).
QString outOfRange(const QString& text, double minimum, double maximum, int decimals);
// "“2.5” is not a whole number."
QString notAWholeNumber(const QString& text);

} // namespace TypedNumber
