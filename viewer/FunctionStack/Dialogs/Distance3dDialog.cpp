/*
 * Builds a grid of read-only fields from two key tables and fills it from a published result. Each
 * key serves both as a field's object name and as the name of its value in the output, so
 * distance3dOutput finds value and widget by the same string. A key added to a table therefore
 * needs a grid cell as well.
 */
#include "FunctionStack/Dialogs/Distance3dDialog.h"

#include "Common/StringUtils.h"
#include "Settings/ViewerState.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>

namespace {

// The value fields in the order of the grid: three rows of start, end and delta, then the
// three distances.
constexpr std::array<const char*, 9> kPointKeys = {"startPointX", "endPointX", "deltaX", "startPointY", "endPointY",
                                                   "deltaY",      "startPointZ", "endPointZ", "deltaZ"};
// The order must match the distance labels in the constructor, which are paired with these keys by
// index.
constexpr std::array<const char*, 3> kDistanceKeys = {"slopeDistance", "horizontalDistance", "verticalDistance"};

} // namespace

Distance3dDialog::Distance3dDialog(QWidget* parent)
    : MeasureResultDialog(QStringLiteral("Distance3dDialog"), tr("Distance"), QSize(430, 205), parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget"));
    outer->addWidget(body);
    auto* grid = new QGridLayout(body);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(9);
    grid->setContentsMargins(6, 9, 6, 9);

    // An empty alignment stands for left and vertically centred.
    auto label = [&](const QString& text, int row, int column, Qt::Alignment alignment = {}) {
        auto* l = new QLabel(text, body);
        l->setAlignment(alignment ? alignment : Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(l, row, column);
    };
    // The object name set here is what field searches for; without it distance3dOutput would call
    // setText on a null pointer.
    auto value = [&](const char* key, int row, int column) {
        auto* edit = new QLineEdit(body);
        edit->setObjectName(QLatin1String(key));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(edit, row, column);
        return edit;
    };

    label(tr("Start point:"), 0, 1);
    label(tr("End point:"), 0, 2);
    label(tr("Delta:"), 0, 3);
    const QStringList axes = {tr("X:"), tr("Y:"), tr("Z:")};
    // Row 0 holds the headings and column 0 the axis names, so values are shifted by one each way:
    // index 3, startPointY, comes from row 1, column 0 and lands in grid cell (2, 1).
    for (int row = 0; row < 3; ++row) {
        label(axes[row], row + 1, 0);
        for (int column = 0; column < 3; ++column)
            value(kPointKeys[size_t(row * 3 + column)], row + 1, column + 1);
    }
    const QStringList distances = {tr("Slope distance:"), tr("Horizontal distance:"), tr("Vertical distance:")};
    // The distances continue in grid rows 4 to 6, with their values under the delta column.
    for (int i = 0; i < 3; ++i) {
        label(distances[i], i + 4, 2, Qt::AlignRight | Qt::AlignVCenter);
        value(kDistanceKeys[size_t(i)], i + 4, 3);
    }
    // One field's minimum width is enough to widen its whole grid column.
    field(QStringLiteral("startPointX"))->setMinimumWidth(95);
    field(QStringLiteral("deltaX"))->setMinimumWidth(95);

}

// The search has to be recursive, as findChild is by default, because the fields are children of
// the body widget and not of the dialog.
QLineEdit* Distance3dDialog::field(const QString& key) const { return findChild<QLineEdit*>(key); }

void Distance3dDialog::distance3dOutput(const FunctionOutputValues& values)
{
    auto fill = [&](const char* key, const QString& unit) {
        const QVariant v = values.value(QLatin1String(key));
        field(QLatin1String(key))
            ->setText(v.isNull() ? QString() : StringUtils::DoubleToMilions(v.toDouble(), 3) + unit);
    };
    for (const char* key : kPointKeys)
        fill(key, QString());
    // The distances are in the coordinates' own unit (feet in a feet system).
    const QString unit = QLatin1Char(' ') + appstate.coordInfo.linearUnit().length();
    for (const char* key : kDistanceKeys)
        fill(key, unit);
}
