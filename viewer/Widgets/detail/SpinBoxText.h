#pragma once
// What the two spin boxes of this folder share in reading their text. GUI thread only.
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QString>

namespace SpinBoxText {

// The typed text without the box's prefix and suffix.
inline QString bare(QString text, const QString& prefix, const QString& suffix)
{
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    return text;
}

// Whether the text is the box's special value text, which stands for its minimum.
inline bool isSpecialValue(const QAbstractSpinBox& box, const QString& text)
{
    return !box.specialValueText().isEmpty() && text == box.specialValueText();
}

// A refusal and the value the box keeps: "“abc” is not a number. The field keeps 12.50."
inline QString kept(const QString& why, const QString& shownValue)
{
    return why + QLatin1Char(' ') + QCoreApplication::translate("SpaceDoubleSpinBox", "The field keeps %1.").arg(shownValue);
}

} // namespace SpinBoxText
