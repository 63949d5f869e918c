/*
 * Builds the dialogs in code and keeps the proposed names moving. A naming dialog's constructor
 * lays out its rows, then finishConstruction() fills the group list; after that a caller reads
 * getMarkerName() and getGroupName(), and IncrementMarkerName() writes the next proposal into the
 * same field. The field itself holds the current name, so whatever the user types is what a caller
 * gets. The relative-Z dialog proposes no name: it shows a height it is handed and writes the
 * chosen decimals through a reference to a variable it does not own.
 */
#include "Markers/Dialogs/MarkerPlacementDialogs.h"

#include "Common/StringUtils.h"
#include "Widgets/SpaceSpinBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

// --- names ---

MarkerNamingDialog::MarkerNamingDialog(MarkerGroupsProperties& groups, const QString& key, QWidget* parent)
    : MarkerToolDialog(groups, key, parent)
{
}

void MarkerNamingDialog::addNameAndGroupRows(QGridLayout* layout, const char* groupLabelObjectName)
{
    layout->addWidget(new QLabel(tr("Name:"), this), 0, 0);
    markerName = new QLineEdit(this);
    markerName->setObjectName(QStringLiteral("markerName"));
    layout->addWidget(markerName, 0, 1);
    addGroupRow(layout, 1, groupLabelObjectName);
}

QString MarkerNamingDialog::getMarkerName() const { return markerName->text(); }

// Both values are stored because later IncrementMarkerName() calls read them. Turning the mode off
// drops the text shown, also one the user typed: with a count of 4 the point dialog goes back to
// Marker4.
void MarkerNamingDialog::setFixedName(bool use, const QString& name)
{
    useFixedName = use;
    fixedName = name;
    markerName->setText(use ? name : countedName());
}

// --- points ---

PointMarkerDialog::PointMarkerDialog(MarkerGroupsProperties& groups, QWidget* parent)
    : MarkerNamingDialog(groups, QStringLiteral("PointMarkerDialogPos"), parent)
{
    setObjectName(QStringLiteral("PointMarkerDialog"));
    setWindowTitle(tr("Place point marker"));
    resize(230, 200);
    setMinimumSize(206, 200);
    setMaximumSize(1000, 1000);
    auto* layout = new QGridLayout(this);
    addNameAndGroupRows(layout, "groupLabel");
    markerName->setText(QStringLiteral("Marker1"));
    const char* names[] = {"markerX", "markerY", "markerZ"};
    const char* labels[] = {"X:", "Y:", "Z:"};
    // Addresses of the member pointers, so that the loop can store each new field in its own
    // member; pointMarkerOutput() relies on all three being set.
    QLineEdit** edits[] = {&markerX, &markerY, &markerZ};
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(new QLabel(tr(labels[i]), this), 2 + i, 0);
        auto* edit = new QLineEdit(this); // empty until a point is picked
        edit->setObjectName(QLatin1String(names[i]));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(edit, 2 + i, 1);
        *edits[i] = edit;
    }
    markerX->setMinimumWidth(95);
    finishConstruction();
}

void PointMarkerDialog::IncrementMarkerName()
{
    // The count advances on each call, although the next name comes from the text. It matters only
    // to countedName(), used when setFixedName() leaves the fixed mode.
    ++lastPointMarkerId;
    // The digits at the end of the name are counted on as digits, one carried into the next:
    // a number of any length goes on (no integer type bounds a name), and its leading zeros
    // keep its width (Pole007, Pole008).
    QString text = markerName->text();
    // The loop turns the 9s at the end into 0s and leaves `at` on the first of them: Pole099
    // becomes Pole000 with `at` 5.
    qsizetype at = text.size();
    while (at > 0 && text.at(at - 1) == u'9')
        text[--at] = u'0';
    // A digit before `at` takes the carry: Pole000 becomes Pole100. Without one, a 1 goes in front
    // of the new zeros: 99 is now 00 with `at` 0 and becomes 100, and A9 becomes A10. The test `at
    // > 0` keeps an empty or all-nines name from being read before its start.
    if (at > 0 && text.at(at - 1) >= u'0' && text.at(at - 1) < u'9')
        text[at - 1] = QChar(text.at(at - 1).unicode() + 1);
    else
        text.insert(at, u'1');
    markerName->setText(useFixedName ? fixedName : text);
}

void PointMarkerDialog::pointMarkerOutput(const FunctionOutputValues& values)
{
    const char* keys[] = {"markerX", "markerY", "markerZ"};
    QLineEdit* edits[] = {markerX, markerY, markerZ};
    for (int i = 0; i < 3; ++i) {
        const QVariant v = values.value(QLatin1String(keys[i]));
        edits[i]->setText(v.isNull() ? QString() : StringUtils::DoubleToMilions(v.toDouble(), 3));
    }
}

// --- lines and shapes ---

ShapeMarkerDialog::ShapeMarkerDialog(MarkerGroupsProperties& groups, QWidget* parent)
    : MarkerNamingDialog(groups, QStringLiteral("ShapeMarkerDialogPos"), parent)
{
    setObjectName(QStringLiteral("ShapeMarkerDialog"));
    setWindowTitle(tr("Place shape marker"));
    resize(230, 112);
    setMaximumSize(1000, 1000);
    auto* layout = new QGridLayout(this);
    addNameAndGroupRows(layout, "groupLabel");
    // The name field is still empty here; setLineMarker() or setShapeMarker() chooses the mode and
    // fills it.
    finishConstruction();
}

QString ShapeMarkerDialog::countedName() const
{
    return isLineMarker ? tr("LineMarker") + QString::number(lastLineMarkerId)
                        : tr("ShapeMarker") + QString::number(lastShapeMarkerId);
}

// Each kind has its own count: after two lines the next is LineMarker3 while the first shape is
// still ShapeMarker1. Unlike in the point dialog the text in the field is not read, so a name the
// user typed is replaced.
void ShapeMarkerDialog::IncrementMarkerName()
{
    if (isLineMarker)
        ++lastLineMarkerId;
    else
        ++lastShapeMarkerId;
    markerName->setText(useFixedName ? fixedName : countedName());
}

void ShapeMarkerDialog::resetMarkerCounter()
{
    // Only the counts change; the field keeps its text until something writes a name again.
    lastLineMarkerId = 1;
    lastShapeMarkerId = 1;
}

void ShapeMarkerDialog::setLineMarker()
{
    // The flag comes first because countedName() picks the prefix and the count by it.
    isLineMarker = true;
    markerName->setText(countedName());
    setWindowTitle(tr("Place line marker"));
}

void ShapeMarkerDialog::setShapeMarker()
{
    isLineMarker = false;
    markerName->setText(countedName());
    setWindowTitle(tr("Place shape marker"));
}

// --- circles ---

CircleMarkerDialog::CircleMarkerDialog(MarkerGroupsProperties& groups, QWidget* parent)
    : MarkerNamingDialog(groups, QStringLiteral("CircleMarkerDialogPos"), parent)
{
    setObjectName(QStringLiteral("CircleMarkerDialog"));
    setWindowTitle(tr("Place circle marker"));
    resize(230, 110);
    auto* layout = new QGridLayout(this);
    addNameAndGroupRows(layout, "group_label");
    // lastMarkerId starts at 0, so this call counts to 1 and shows CircleMarker1. It writes to the
    // name field and so must follow addNameAndGroupRows().
    IncrementMarkerName();
    finishConstruction();
}

void CircleMarkerDialog::IncrementMarkerName()
{
    ++lastMarkerId;
    markerName->setText(useFixedName ? fixedName : countedName());
}

// --- relative heights ---

DzMarkerDialog::DzMarkerDialog(MarkerGroupsProperties& groups, int& precision, std::function<void()> repaint,
                               QWidget* parent)
    : MarkerToolDialog(groups, QStringLiteral("DzMarkerDialogPos"), parent),
      m_precision(precision),
      m_repaint(std::move(repaint))
{
    setObjectName(QStringLiteral("DzMarkerDialog"));
    setWindowTitle(tr("Relative z marker"));
    resize(230, 193);
    setMaximumSize(1000, 1000);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Relative Z:"), this), 0, 0);
    relativeLenght = new QLineEdit(QStringLiteral("0"), this);
    relativeLenght->setObjectName(QStringLiteral("relativeLenght"));
    relativeLenght->setReadOnly(true);
    layout->addWidget(relativeLenght, 0, 1);
    addGroupRow(layout, 1, "groupLabel");
    layout->addWidget(new QLabel(tr("Precision:"), this), 2, 0);
    m_precisionBox = new SpaceSpinBox(this);
    m_precisionBox->setObjectName(QStringLiteral("precision"));
    m_precisionBox->setRange(0, 10);
    layout->addWidget(m_precisionBox, 2, 1);
    // Connected before setValue(), so a start value other than 0 runs the slot during
    // construction: it writes m_precision and calls m_repaint, which must already work by then. A
    // start value of 12 is clamped to 10 by the range and written back as 10.
    connect(m_precisionBox, &QSpinBox::valueChanged, this, &DzMarkerDialog::setMarkerPointsPrecision);
    m_precisionBox->setValue(m_precision);
    relativeLenght->setText(QStringLiteral("0"));
    finishConstruction();
}

void DzMarkerDialog::setRelativeLenght(const FunctionOutputValues& values)
{
    // The text is shown as it comes, with the sender's decimals; the precision box does not
    // reformat it.
    relativeLenght->setText(values.value(QStringLiteral("Dz")).toString());
}

void DzMarkerDialog::setMarkerPointsPrecision(int decimalPlaces)
{
    // Stored before the repaint, so that the redraw can already use the new decimals. An empty
    // m_repaint is allowed; calling one would throw std::bad_function_call.
    m_precision = decimalPlaces;
    if (m_repaint)
        m_repaint();
}
