#pragma once
// The one reader of a number the user types into a field, a spin box or a table cell, and the
// texts with which a field refuses one. Plain functions, any thread.
//
// The window shows numbers as "636 729.50" (StringUtils::DoubleToMilions): "." before the
// decimals, blanks between the digit groups, ASCII digits, whatever the desktop's language, so
// that what a field shows reads back. A typed text is read in that form first, then in the
// user's own (QLocale(): "636 729,5" on a French desktop, "636.729,5" on a German one, "١٢٫٥"
// on an Egyptian one). Either way digits may be grouped by the locale's own separator or by
// the marks people type instead of it: an ordinary, no-break or thin space, an ASCII or
// typographic apostrophe; the groups must be whole (three digits, or the locale's own sizes
// such as India's 12,34,567), so that "1,5" on an English desktop is refused rather than read
// as 15. Digits may be those of any one script (ASCII, Arabic-Indic, Devanagari...). A point
// always is the decimal point: on a German desktop "1.234" is 1.234, as the window would show
// it, and only "1.234.567" or "1.234,5" is read with the point grouping.
//
// What is none of these is no number: the reader says so, and never gives 0 for it. Numbers in
// files and machine texts are not read here (fileio/NumberText.h, std::from_chars): they are
// C-only and never take the user's form.
#include <QLocale>
#include <QString>

#include <optional>

namespace TypedNumber {

// The number the text holds, blanks around it ignored; none for text that is no number in
// either form, or whose value is beyond the double range (never infinite or NaN).
std::optional<double> read(const QString& text, const QLocale& locale = QLocale());

// Why a field refuses the text, for its tool tip and the status line: "“1,2,3” is not a
// number." The text is shown as typed, trimmed.
QString notANumber(const QString& text);
// "“5 000” is out of range: the value lies from 0 to 1 000." (the bounds in the shown form).
QString outOfRange(const QString& text, double minimum, double maximum, int decimals);
// "“2.5” is not a whole number."
QString notAWholeNumber(const QString& text);

} // namespace TypedNumber
