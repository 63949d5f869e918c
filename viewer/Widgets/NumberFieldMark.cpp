#include "Widgets/NumberFieldMark.h"

#include "Widgets/UserMessages.h"

#include <QPalette>
#include <QToolTip>
#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kRefused = "numberRefused";
constexpr const char* kToolTip = "numberToolTip";
constexpr const char* kPalette = "numberPalette";
} // namespace

namespace NumberFieldMark {

void refuse(QWidget* field, const QString& why)
{
    if (!field)
        return;
    // A field finishing its edit may be asked twice (its own line edit and then the spin
    // box): the second time says nothing new.
    const bool again = isRefused(field) && field->toolTip() == why;
    if (!isRefused(field)) {
        field->setProperty(kToolTip, field->toolTip());
        // A palette the field inherits is inherited again when the mark goes.
        field->setProperty(kPalette, field->testAttribute(Qt::WA_SetPalette) ? QVariant::fromValue(field->palette())
                                                                              : QVariant());
    }
    field->setProperty(kRefused, true);
    QPalette marked = field->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        marked.setColor(group, QPalette::Text, QColor(0xc0, 0x00, 0x00));
    field->setPalette(marked);
    field->setToolTip(why);
    if (again)
        return;
    if (field->isVisible())
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), why, field);
    if (UserMessages::isInstalled())
        UserMessages::notifier().showStatus(why, mlWarning);
}

void clear(QWidget* field)
{
    if (!field || !isRefused(field))
        return;
    field->setProperty(kRefused, false);
    field->setToolTip(field->property(kToolTip).toString());
    const QVariant palette = field->property(kPalette);
    field->setPalette(palette.isValid() ? palette.value<QPalette>() : QPalette());
    QToolTip::hideText();
}

bool isRefused(const QWidget* field)
{
    return field && field->property(kRefused).toBool();
}

} // namespace NumberFieldMark
