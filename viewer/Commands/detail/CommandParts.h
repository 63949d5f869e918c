#pragma once
// Shared pieces of the catalogue commands: option words, the class-visibility change and
// the marker placement. Used only inside Commands/. GUI thread only.
#include "Commands/CommandTargets.h"

#include <QList>
#include <QString>

#include <initializer_list>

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

// The information box shown when a structured parameter holds a blank.
void warnWrongParameter(const QString& text);

} // namespace CommandParts
