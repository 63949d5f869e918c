#include "Widgets/SpaceDoubleSpinBox.h"

#include "Common/StringUtils.h"

#include <QLocale>

namespace {
QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}
} // namespace

SpaceDoubleSpinBox::SpaceDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    // The shown text always has a decimal point and no other group separator than blanks.
    setLocale(QLocale::c());
    setDecimals(2);
}

QString SpaceDoubleSpinBox::textFromValue(double value) const
{
    // With the box's own decimals: a text of fewer would be read back as another value when
    // the field is left.
    return StringUtils::DoubleToMilions(value, decimals());
}

double SpaceDoubleSpinBox::valueFromText(const QString& text) const
{
    QString t = text;
    if (!prefix().isEmpty() && t.startsWith(prefix()))
        t.remove(0, prefix().size());
    if (!suffix().isEmpty() && t.endsWith(suffix()))
        t.chop(suffix().size());
    bool ok = false;
    const double v = withoutBlanks(t).toDouble(&ok);
    return ok ? v : 0.0;
}

QValidator::State SpaceDoubleSpinBox::validate(QString& input, int& pos) const
{
    QString bare = withoutBlanks(input);
    int barePos = int(withoutBlanks(input.left(pos)).size());
    return QDoubleSpinBox::validate(bare, barePos);
}
