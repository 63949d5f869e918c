/*
 * Shows the clipping box of one chosen view as editable numbers and passes the user's edits to the
 * CrossSectionManager, which owns the real values. Edits of a side, a reset and a push go to the
 * manager first, after which viewBoxChanged() reads the box back into the fields, so they show
 * what was accepted. Changes also ask the view manager for a redraw of the views concerned. The
 * controls must be built before they are connected, and the view list is connected only after its
 * first filling.
 */
#include "ClippingBox/ClippingBoxDock.h"

#include "Common/IViewManager.h"
#include "CrossSections/CrossSectionManager.h"
#include "CrossSections/EditClippingBoxFunction.h"
#include "Widgets/SpaceDoubleSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The fields round to this many decimals, so a field's value can differ slightly from the box's;
// clippingBoxOutput() and setSide() both allow for that.
constexpr int kDecimals = 3;
constexpr double kFieldLimit = 1e9;

// These values index the labels, the caption texts and the plane and key tables in setSide(), so a
// change of order has to be made in all of them. The sides must also stay grouped by axis, X then
// Y then Z, because setSide() picks the axis by comparing with kRight and kBack.
enum Field { kLeft, kRight, kFront, kBack, kTop, kBottom, kRotate, kMinimum };

} // namespace

ClippingBoxDock::ClippingBoxDock(CrossSectionManager& manager, IViewManager& views, QWidget* parent)
    : QDockWidget(parent), manager(manager), views(views)
{
    // Building comes first: connectControls() needs the widgets, and the start values set while
    // building then reach no slot.
    buildForm();
    connectControls();
    // The cut box and the three position fields are built and captioned but stay hidden.
    cutCb->hide();
    for (SpaceDoubleSpinBox* box : {positionXSb, positionYSb, positionZSb})
        box->hide();
    for (QLabel* label : positionLabels)
        label->hide();
}

ClippingBoxDock::~ClippingBoxDock() = default;

// Adds a label with a number field below it to the column. Both become children of widget(), so
// the dock's contents must be set before the first call. The label is handed out through the last
// parameter, which may be null.
SpaceDoubleSpinBox* ClippingBoxDock::addField(QVBoxLayout* column, const char* layoutName, const char* labelName,
                                              const char* boxName, const QString& text, double minimum,
                                              double maximum, QLabel** label)
{
    auto* layout = new QVBoxLayout;
    layout->setObjectName(QLatin1String(layoutName));
    layout->setSpacing(3);
    auto* l = new QLabel(text, widget());
    l->setObjectName(QLatin1String(labelName));
    l->setMaximumHeight(20);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* box = new SpaceDoubleSpinBox(widget());
    box->setObjectName(QLatin1String(boxName));
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box->setDecimals(kDecimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(0.1);
    layout->addWidget(l);
    layout->addWidget(box);
    column->addLayout(layout);
    if (label)
        *label = l;
    return box;
}

void ClippingBoxDock::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ClippingBoxDock"));
    resize(284, 724);
    // No height of its own: the window scrolls the controls where a screen is short of it.
    setMinimumWidth(251);
    auto* contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    // Has to come before the addField() calls, which take their parent from widget().
    setWidget(contents);
    auto* column = new QVBoxLayout(contents);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(9);
    // The style's own top and bottom margins are kept; just the sides are narrowed to 6.
    const QMargins m = column->contentsMargins();
    column->setContentsMargins(6, m.top(), 6, m.bottom());

    auto* viewLayout = new QVBoxLayout;
    viewLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    viewLayout->setSpacing(3);
    viewLabel = new QLabel(contents);
    viewLabel->setObjectName(QStringLiteral("label"));
    viewLabel->setMaximumHeight(20);
    viewCb = new QComboBox(contents);
    viewCb->setObjectName(QStringLiteral("viewCb"));
    viewCb->setToolTip(QString());
    viewLayout->addWidget(viewLabel);
    viewLayout->addWidget(viewCb);
    column->addLayout(viewLayout);

    enableCb = new QCheckBox(contents);
    enableCb->setObjectName(QStringLiteral("enableCb"));
    enableCb->setChecked(manager.clippingBoxesClip());
    column->addWidget(enableCb);

    leftSb = addField(column, "verticalLayout_4", "label_5", "leftSb", QString(), -kFieldLimit, kFieldLimit, &labels[kLeft]);
    rightSb = addField(column, "verticalLayout_5", "label_6", "rightSb", QString(), -kFieldLimit, kFieldLimit, &labels[kRight]);
    frontSb = addField(column, "verticalLayout_6", "label_7", "frontSb", QString(), -kFieldLimit, kFieldLimit, &labels[kFront]);
    backSb = addField(column, "verticalLayout_7", "label_8", "backSb", QString(), -kFieldLimit, kFieldLimit, &labels[kBack]);
    topSb = addField(column, "verticalLayout_8", "label_9", "topSb", QString(), -kFieldLimit, kFieldLimit, &labels[kTop]);
    bottonSb = addField(column, "verticalLayout_9", "label_10", "bottonSb", QString(), -kFieldLimit, kFieldLimit,
                        &labels[kBottom]);
    // The field would clamp an angle outside 0 to 360 to the nearer end, which is why
    // countRotateAngle() folds reported angles into the range first.
    rotateSb = addField(column, "verticalLayout_10", "label_11", "rotateSb", QString(), 0, 360, &labels[kRotate]);
    leftSb->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(6);
    editFuncPb = new QPushButton(contents);
    editFuncPb->setObjectName(QStringLiteral("editFuncPb"));
    resetPb = new QPushButton(contents);
    resetPb->setObjectName(QStringLiteral("resetPb"));
    pushPb = new QPushButton(contents);
    pushPb->setObjectName(QStringLiteral("pushPb"));
    for (QPushButton* b : {editFuncPb, resetPb, pushPb})
        buttons->addWidget(b);
    column->addLayout(buttons);

    minValSb = addField(column, "verticalLayout_11", "label_12", "minValSb", QString(), 0, 1000, &labels[kMinimum]);
    minValSb->setValue(1.0); // the manager's own start value, set before the connection exists

    cutCb = new QCheckBox(contents);
    cutCb->setObjectName(QStringLiteral("cutCb"));
    column->addWidget(cutCb);
    positionXSb = addField(column, "verticalLayout_12", "positionX", "positionXSb", QString(), -kFieldLimit,
                           kFieldLimit, &positionLabels[0]);
    positionYSb = addField(column, "verticalLayout_13", "positionY", "positionYSb", QString(), -kFieldLimit,
                           kFieldLimit, &positionLabels[1]);
    positionZSb = addField(column, "verticalLayout_14", "positionZ", "positionZSb", QString(), -kFieldLimit,
                           kFieldLimit, &positionLabels[2]);
    positionXSb->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Comes last because it sets a text on widgets created throughout this method.
    retranslateUi();
}

void ClippingBoxDock::retranslateUi()
{
    setWindowTitle(tr("Clipping box "));
    viewLabel->setText(tr("View id:"));
    enableCb->setText(tr("Enable clipping box"));
    // Listed in the order of the Field values, from kLeft (0) to kMinimum (7), which gives the
    // eight rounds of the loop: texts[2], "Front:", goes to labels[kFront].
    const QString texts[] = {tr("Left:"), tr("Right:"), tr("Front:"), tr("Back:"),    tr("Top:"),
                             tr("Bottom:"), tr("Rotate:"), tr("Min size:")};
    for (int i = 0; i < 8; ++i)
        labels[i]->setText(texts[i]);
    editFuncPb->setText(tr("Edit"));
    resetPb->setText(tr("Reset"));
    pushPb->setText(tr("Push"));
    cutCb->setText(tr("Cut Clipping Box"));
    positionLabels[0]->setText(tr("Position X"));
    positionLabels[1]->setText(tr("Position Y"));
    positionLabels[2]->setText(tr("Position Z"));
}

// The sides reach the manager when editing of their field finishes (Enter or leaving it);
// the turn and the minimum size on every change of their value.
void ClippingBoxDock::connectControls()
{
    // Qt calls connected slots in the order of connection, so startEditClippingBoxFunction is
    // reached first and startEditFunction() then fills the fields from the state it left.
    connect(editFuncPb, &QPushButton::clicked, this, &ClippingBoxDock::startEditClippingBoxFunction);
    connect(editFuncPb, &QPushButton::clicked, this, &ClippingBoxDock::startEditFunction);
    // editingFinished carries no value, so the overload without a parameter is chosen, which reads
    // the field itself.
    connect(leftSb, &QAbstractSpinBox::editingFinished, this, qOverload<>(&ClippingBoxDock::setLeftPlane));
    connect(rightSb, &QAbstractSpinBox::editingFinished, this, qOverload<>(&ClippingBoxDock::setRightPlane));
    connect(topSb, &QAbstractSpinBox::editingFinished, this, qOverload<>(&ClippingBoxDock::setTopPlane));
    connect(bottonSb, &QAbstractSpinBox::editingFinished, this, qOverload<>(&ClippingBoxDock::setBottomPlane));
    connect(backSb, &QAbstractSpinBox::editingFinished, this, qOverload<>(&ClippingBoxDock::setBackPlane));
    connect(frontSb, &QAbstractSpinBox::editingFinished, this, qOverload<>(&ClippingBoxDock::setFrontPlane));
    // valueChanged is also sent when code sets the field, so an angle filled in by
    // countRotateAngle() that differs from the one shown goes through setRotation() to the manager
    // as well.
    connect(rotateSb, &QDoubleSpinBox::valueChanged, this, &ClippingBoxDock::setRotation);
    // clicked is not sent by setChecked(), so viewBoxChanged() can update the check box without
    // sending the state back to the manager.
    connect(enableCb, &QCheckBox::clicked, this, &ClippingBoxDock::clippingBoxWithPoints);
    connect(resetPb, &QPushButton::clicked, this, &ClippingBoxDock::resetCurrentClippingBox);
    connect(minValSb, &QDoubleSpinBox::valueChanged, this, &ClippingBoxDock::setMinimumClippingBoxSize);
    connect(pushPb, &QPushButton::clicked, this, &ClippingBoxDock::pushCurrentClippingBox);
}

// animateClick() presses the button at once and releases it a moment later, so the connected slots
// run after this method has returned. The two methods below work the same way.
void ClippingBoxDock::editFuncPbClick()
{
    editFuncPb->animateClick();
}

void ClippingBoxDock::resetPbClick()
{
    resetPb->animateClick();
}

void ClippingBoxDock::pushPbClick()
{
    pushPb->animateClick();
}

// --- the views ---

int ClippingBoxDock::viewIdOf(const QString& text) const
{
    // The text must match exactly, and the first entry wins if two views share a text. An unknown
    // or empty text gives view 0.
    const int index = viewCb->findText(text);
    return index < 0 ? 0 : viewCb->itemData(index).toInt();
}

int ClippingBoxDock::getCurrentViewport() const
{
    // 0 also stands for no view chosen, so callers cannot tell that case from a view whose id is
    // 0.
    return viewCb->currentIndex() < 0 ? 0 : viewCb->currentData().toInt();
}

bool ClippingBoxDock::getClippingBoxState() const
{
    return enableCb->isChecked();
}

void ClippingBoxDock::setDestCombo(const QMap<int, QString>& views)
{
    // The chosen view is remembered by its text, not its id, and looked up again among the new
    // entries.
    const QString remembered = viewCb->currentText();
    viewCb->clear();
    int found = -1;
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        // The first entry added to an empty combo box becomes current by itself. With "Top" and
        // "Side" and "Side" remembered, "Top" is current for a moment; if the remembered view is
        // gone, the first one stays chosen.
        viewCb->addItem(it.value(), it.key());
        if (it.value() == remembered) {
            found = viewCb->count() - 1;
            viewCb->setCurrentIndex(found);
        }
    }
    if (found >= 0)
        viewCb->setCurrentIndex(found);
    // Called directly because the first filling happens before the connection exists, and a later
    // one may end on the same text.
    viewBoxChanged(viewCb->currentText());
    // From now on every change of the chosen view, refills included, shows its box.
    if (!comboConnected) {
        // The flag keeps repeated fillings from adding further connections, which would run
        // viewBoxChanged() several times for one change.
        connect(viewCb, &QComboBox::currentTextChanged, this, &ClippingBoxDock::viewBoxChanged);
        comboConnected = true;
    }
}

// Brings the dock in line with the manager for one view: the clip state, the six sides and the
// angle. It also serves as the refresh after edits, when the view has not changed.
void ClippingBoxDock::viewBoxChanged(const QString& currentView)
{
    const int id = viewIdOf(currentView);
    // Whether the boxes clip, as the manager holds it (a project read sets it too); only a
    // click on the check box hands a change back.
    enableCb->setChecked(manager.clippingBoxesClip());
    // Passing false keeps the sides one-way, from manager to fields; with true, differing values
    // would go back through setSide(), which calls this method again.
    clippingBoxOutput(clippingBoxValues(manager, id, false), false);
    manager.onCurrentClippingBox(id);
    views.requestFullRender(id, false);
    // The view shown before is redrawn too, so its id may be replaced only after this request.
    views.requestFullRender(oldViewValue, false);
    oldViewValue = id;
}

// --- the box's values ---

void ClippingBoxDock::clippingBoxOutput(const FunctionOutputValues& output, bool withSettingNewValue)
{
    // Values reported for a view other than the chosen one are dropped, so they cannot overwrite
    // the fields on display.
    if (output.value(QStringLiteral("idViewport")).toInt() != getCurrentViewport())
        return;
    struct Row {
        SpaceDoubleSpinBox* box;
        const char* key;
        int side;
    };
    // The order in which differing fields set their sides.
    const Row rows[] = {{leftSb, "minX", kLeft},     {rightSb, "maxX", kRight}, {topSb, "maxZ", kTop},
                        {bottonSb, "minZ", kBottom}, {frontSb, "minY", kFront}, {backSb, "maxY", kBack}};
    // setValue() does not send editingFinished, so filling the fields does not start the side
    // setters. A key missing from the report reads as 0.
    for (const Row& r : rows)
        r.box->setValue(output.value(QLatin1String(r.key)).toDouble());
    // Outside rotation mode a field that could not hold the reported number passes the full number
    // on: 1.23456 shows as 1.235, so setSide() gets 1.23456. It goes no further there if the
    // manager's side already reads the same at the field's precision.
    if (withSettingNewValue && output.value(QStringLiteral("isRotationMode")).toInt() == 0)
        for (const Row& r : rows) {
            const double reported = output.value(QLatin1String(r.key)).toDouble();
            if (r.box->value() != reported)
                setSide(r.side, reported);
        }
    countRotateAngle(output.value(QStringLiteral("rotationZ")).toDouble());
}

// -30.5 becomes 329.5, 725.25 becomes 5.25 and -360 becomes 360.
void ClippingBoxDock::countRotateAngle(double value)
{
    // The whole part is folded and the fraction added back. For -30.5 that is k = -30, r = 30 and
    // 360 - 30 - 0.5 = 329.5; for 725.25 it is r = 5 and 5 + 0.25 = 5.25. The result stays within
    // the field's range of 0 to 360.
    const double k = std::trunc(value);
    const double r = std::fmod(std::abs(k), 360.0);
    rotateSb->setValue(value < 0 ? 360.0 - r + (value - k) : std::abs(r + (value - k)));
}

// --- edits ---

void ClippingBoxDock::setSide(int side, double value)
{
    static const ClippingBoxPlane planes[] = {ClippingBoxPlane::Left, ClippingBoxPlane::Right, ClippingBoxPlane::Front,
                                              ClippingBoxPlane::Back, ClippingBoxPlane::Top,   ClippingBoxPlane::Bottom};
    // The value is placed on the axis of its side with the other two coordinates zero: kBack is 3,
    // above kRight and not above kBack, so 5 becomes (0, 5, 0).
    const CVector3d position = side <= kRight ? CVector3d(value, 0, 0)
                               : side <= kBack ? CVector3d(0, value, 0)
                                               : CVector3d(0, 0, value);
    const int id = getCurrentViewport();
    // A field left showing the box's side (a typed text the field refused keeps it) asks nothing
    // of the box and says nothing more: nor does it snap the side to the field's three decimals.
    static const char* const keys[] = {"minX", "maxX", "minY", "maxY", "maxZ", "minZ"};
    const double current = clippingBoxValues(manager, id, false).value(QLatin1String(keys[side])).toDouble();
    // The comparison is made on the displayed texts: with the box at 2.00049 and the field at
    // 2.000 both read alike, so merely leaving the field does not move the side. One field's
    // formatting serves for all sides, as addField() gives them the same decimals.
    if (leftSb->textFromValue(current) == leftSb->textFromValue(value))
        return;
    // A refusal does not end the method; the redraw and the refresh below still run and replace
    // the typed number with the box's own.
    if (!manager.setClippingBoxPlaneInClippingBoxCoords(planes[side], position, id))
        emit sideRefused(tr("%1 is not taken: the clipping box's sides take typed values while its Edit tool runs "
                            "on a view with point data; click Edit, then type the value")
                             .arg(leftSb->textFromValue(value)));
    views.requestFullRender(id, false);
    // The field shows the box as it is, whether the value was taken or not.
    viewBoxChanged(viewCb->currentText());
}

// The six setters without a parameter take the number from their field when its editing ends;
// those with a parameter serve callers that bring their own. Both ways end in setSide().
void ClippingBoxDock::setLeftPlane()
{
    setLeftPlane(leftSb->value());
}
void ClippingBoxDock::setRightPlane()
{
    setRightPlane(rightSb->value());
}
void ClippingBoxDock::setTopPlane()
{
    setTopPlane(topSb->value());
}
void ClippingBoxDock::setBottomPlane()
{
    setBottomPlane(bottonSb->value());
}
void ClippingBoxDock::setFrontPlane()
{
    setFrontPlane(frontSb->value());
}
void ClippingBoxDock::setBackPlane()
{
    setBackPlane(backSb->value());
}
void ClippingBoxDock::setLeftPlane(double value)
{
    setSide(kLeft, value);
}
void ClippingBoxDock::setRightPlane(double value)
{
    setSide(kRight, value);
}
void ClippingBoxDock::setTopPlane(double value)
{
    setSide(kTop, value);
}
void ClippingBoxDock::setBottomPlane(double value)
{
    setSide(kBottom, value);
}
void ClippingBoxDock::setFrontPlane(double value)
{
    setSide(kFront, value);
}
void ClippingBoxDock::setBackPlane(double value)
{
    setSide(kBack, value);
}

// The fields are not read back: the typed angle stays also when the tool is off.
void ClippingBoxDock::setRotation(double value)
{
    {
        // Without the blocker, setting the field would send valueChanged and enter this method a
        // second time.
        const QSignalBlocker quiet(rotateSb);
        rotateSb->setValue(value);
    }
    const int id = getCurrentViewport();
    // The angle travels in the vector's first component. The manager gets the number as passed,
    // while the field shows it rounded and clamped: 400 would show as 360.
    manager.setClippingBoxPlane(ClippingBoxPlane::Rotate, CVector3d(value, 0, 0), id);
    views.requestFullRender(id, false);
}

void ClippingBoxDock::setMinimumClippingBoxSize(double value)
{
    // The minimum is handed over without a view id, and no redraw is requested here.
    manager.setClippingBoxMinValue(value);
}

void ClippingBoxDock::clippingBoxWithPoints(bool value)
{
    // A ticked box leads to onClippingBoxWithoutPoints(), an unticked one to
    // onClippingBoxWithPoints(). The state is not tied to one view, hence the redraw of all of
    // them.
    if (value)
        manager.onClippingBoxWithoutPoints();
    else
        manager.onClippingBoxWithPoints();
    views.requestFullRenderAllViews(false);
}

// Starts no tool itself; it refreshes the fields once the Edit click has been announced through
// the earlier connection.
void ClippingBoxDock::startEditFunction()
{
    showChosenBox();
}

void ClippingBoxDock::showChosenBox()
{
    viewBoxChanged(viewCb->currentText());
}

void ClippingBoxDock::resetCurrentClippingBox()
{
    const int id = getCurrentViewport();
    // The reset has to precede the refresh, or the fields would show the old sides.
    manager.resetClippingBox(id, ClippingBoxResetType::ResetOneBoxToBBoxSize);
    viewBoxChanged(viewCb->currentText());
    views.requestFullRender(id, false);
}

void ClippingBoxDock::pushCurrentClippingBox()
{
    const int id = getCurrentViewport();
    // Unlike setRotation(), a push is followed by reading the box back, since the new sides are
    // known only to the manager.
    manager.setClippingBoxPlane(ClippingBoxPlane::Push, CVector3d(0, 0, 0), id);
    viewBoxChanged(viewCb->currentText());
    views.requestFullRender(id, false);
}
