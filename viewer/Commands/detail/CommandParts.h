#pragma once
// Shared pieces of the catalogue commands: option words, the class-visibility change and
// the marker placement. Used only inside Commands/. GUI thread only.
#include "Commands/CommandTargets.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>

namespace CommandParts {

// The words translated in the context "Command", in their order.
QStringList translatedWords(std::initializer_list<const char*> words);
// The words joined by "|", the form of a parameter description that lists the choices.
QString choiceList(const QStringList& words);

enum class ClassChange { Hide, Show, Flip };
// "ViewIDs;DisplayModes;ClassIDs": for each listed view, the classes of each listed set
// ("C" cloud, "M" model) hidden, shown or flipped, then the view rendered again. A text
// with fewer than three fields does nothing.
void changeClassVisibility(const QString& text, ClassChange change);

// "Markername;GroupName" (or "GroupName" alone when groupOnly): creates the group unless it
// is "Default", starts the placement, fixes the name when one is given and selects the group.
void placeMarker(const QString& text, MarkerPlacement kind, bool groupOnly);

// A number field of a structured parameter as a command reads it when it runs: in C, as the
// hot-key editor stores it; none (and `why`) for a text that is no number in its range.
std::optional<qint64> storedWhole(const QString& field, qint64 minimum, qint64 maximum, QString* why = nullptr);
std::optional<double> storedReal(const QString& field, QString* why = nullptr);
// The fields of a parameter the user typed ("a;b;c"), those at `wholes` read as whole
// numbers in their ranges (each field a list between commas when `lists`) and the one at
// `real` as a number, in the user's form, written back in C; none with `why` for the first
// field refused. Fields not named are kept as typed.
struct NumberField {
    int index;
    qint64 minimum = 0;
    qint64 maximum = 0;
    bool real = false;
    bool list = false; // a list of whole numbers between commas
};
std::optional<QString> typedFields(const QString& typed, const QList<NumberField>& numbers, QString* why);

// typedFields() of a class visibility parameter: its views (1 to 4) and its classes (0 to
// 65535), each a list.
std::optional<QString> typedClassVisibility(const QString& typed, QString* why);

// The information box shown when a structured parameter holds a blank.
void warnWrongParameter(const QString& text);

} // namespace CommandParts
