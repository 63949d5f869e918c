#pragma once
// How a number field says that it refused what was typed: it is marked (its text red, the
// property "numberRefused" true), its tool tip says why, shown at once beside it, and the
// status line says so too when the window's notifier is installed. The mark goes with the next
// edit of the field. Every spin box, line edit and table cell that takes a typed number
// (SpaceDoubleSpinBox, SpaceSpinBox, TypedNumberValidator) marks itself this way. GUI thread
// only.
#include <QString>

class QWidget;

namespace NumberFieldMark {

void refuse(QWidget* field, const QString& why);
// Takes the mark away and gives the field back the tool tip it had; nothing when unmarked.
void clear(QWidget* field);
bool isRefused(const QWidget* field);

} // namespace NumberFieldMark
