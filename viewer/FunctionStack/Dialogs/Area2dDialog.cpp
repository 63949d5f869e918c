/*
 * Builds a window with one read-only field and sends all its text through area2dOutput, so the
 * zero shown at the start and on closing has the same format and unit as a measured area.
 */
#include "FunctionStack/Dialogs/Area2dDialog.h"

#include "Common/StringUtils.h"
#include "Settings/ViewerState.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

FunctionOutputValues zeroArea() { return {{QStringLiteral("area"), 0.0}}; }

} // namespace

Area2dDialog::Area2dDialog(QWidget* parent)
    : MeasureResultDialog(QStringLiteral("Area2dDialog"), tr("Area"), QSize(234, 56), parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(9);
    // Only the side margins are fixed; top and bottom keep the style's values.
    const QMargins styleMargins = outer->contentsMargins();
    outer->setContentsMargins(6, styleMargins.top(), 6, styleMargins.bottom());
    auto* inner = new QVBoxLayout;
    inner->setSpacing(3);
    outer->addLayout(inner);
    auto* label = new QLabel(tr("Area:"), this);
    label->setObjectName(QStringLiteral("label"));
    inner->addWidget(label);
    m_area = new QLineEdit(this);
    m_area->setObjectName(QStringLiteral("area"));
    m_area->setReadOnly(true);
    m_area->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    inner->addWidget(m_area);

    // Has to follow the creation of m_area, which it writes to.
    area2dOutput(zeroArea());
}

void Area2dDialog::area2dOutput(const FunctionOutputValues& values)
{
    // A missing key gives a null variant and an empty field, whereas a real 0.0 is shown as a
    // number.
    const QVariant v = values.value(QStringLiteral("area"));
    m_area->setText(v.isNull() ? QString()
                               : StringUtils::DoubleToMilions(v.toDouble(), 2) + QLatin1Char(' ')
                                     + appstate.coordInfo.linearUnit().area());
}

void Area2dDialog::reject()
{
    area2dOutput(zeroArea());
    QDialog::reject();
}
