/*
 * Keeps three things in step: the controls, the dock's copy m_data and the global settings that
 * application() returns. User edits arrive in changeViewportData, changeLenght and changeWidth,
 * which update the copy and then the global settings; an unlocked size change also goes to the
 * manager, which resizes a section. DataToControls runs the other way, with the signal connections
 * taken off while it fills the controls. moveClick turns a direction word into a manager move by
 * way of the kDirections table. The controls must exist before anything else runs, so the
 * constructor calls buildForm first.
 */
#include "CrossSections/Dock/CrossSectionDock.h"

#include "Common/IViewManager.h"
#include "CrossSections/CrossSectionManager.h"
#include "Settings/ViewerState.h"
#include "Widgets/SpaceDoubleSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include <functional>

namespace {

// Draws the check box as a padlock, closed while checked. Hover and pressed repeat the plain
// image, so the icon does not change under the pointer.
const char* const kPadlockStyle =
    "QCheckBox::indicator:unchecked { image: url(:/icons/styles/padlock_unlock.png); }"
    "QCheckBox::indicator:unchecked:hover { image: url(:/icons/styles/padlock_unlock.png); }"
    "QCheckBox::indicator:unchecked:pressed { image: url(:/icons/styles/padlock_unlock.png); }"
    "QCheckBox::indicator:checked { image: url(:/icons/styles/padlock_lock.png); }"
    "QCheckBox::indicator:checked:hover { image: url(:/icons/styles/padlock_lock.png); }"
    "QCheckBox::indicator:checked:pressed { image: url(:/icons/styles/padlock_lock.png); }"
    "QCheckBox::indicator:indeterminate:hover { image: url(:/images/checkbox_indeterminate_hover.png); }"
    "QCheckBox::indicator:indeterminate:pressed { image: url(:/images/checkbox_indeterminate_pressed.png); }";

// The direction words in the order they are tried, with the manager's move and the step.
enum class Step { FB, LR };
// Normal takes the step as entered, Fast multiplies it by the ratio and Slow divides it.
enum class Speed { Normal, Fast, Slow };
// One row ties a word to a manager method, called through the member pointer, and tells which step
// box and which scaling apply to it.
struct Direction {
    const char* word;
    void (CrossSectionManager::*move)(int, double);
    Step step;
    Speed speed;
};

// QT_TRANSLATE_NOOP marks the words for translation but leaves them in English here, so moveClick
// can compare with both the English word and its tr() form. The context string has to stay the
// class name, or tr() in the dock would not find the translations.
const Direction kDirections[] = {
    {QT_TRANSLATE_NOOP("CrossSectionDock", "Forward"), &CrossSectionManager::pushForwardCrossSection, Step::FB, Speed::Normal},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "Backward"), &CrossSectionManager::pushBackwardCrossSection, Step::FB, Speed::Normal},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "Left"), &CrossSectionManager::pushLeftCrossSection, Step::LR, Speed::Normal},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "Right"), &CrossSectionManager::pushRightCrossSection, Step::LR, Speed::Normal},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "FastForward"), &CrossSectionManager::pushForwardCrossSection, Step::FB, Speed::Fast},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "FastBackward"), &CrossSectionManager::pushBackwardCrossSection, Step::FB, Speed::Fast},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "FastLeft"), &CrossSectionManager::pushLeftCrossSection, Step::LR, Speed::Fast},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "FastRight"), &CrossSectionManager::pushRightCrossSection, Step::LR, Speed::Fast},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "SlowForward"), &CrossSectionManager::pushForwardCrossSection, Step::FB, Speed::Slow},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "SlowBackward"), &CrossSectionManager::pushBackwardCrossSection, Step::FB, Speed::Slow},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "SlowLeft"), &CrossSectionManager::pushLeftCrossSection, Step::LR, Speed::Slow},
    {QT_TRANSLATE_NOOP("CrossSectionDock", "SlowRight"), &CrossSectionManager::pushRightCrossSection, Step::LR, Speed::Slow},
};

// Returns a reference to the shared settings, so an assignment through it changes them at once for
// everyone who reads them.
CrossSectionSettings& application()
{
    return appstate.crossSectionSettings;
}

// The range is set before any value arrives. A value outside it is clamped: a length of 0 shows as
// 0.01, and that is what is read back.
SpaceDoubleSpinBox* spinBox(QWidget* parent, const char* name, double minimum, double maximum)
{
    auto* box = new SpaceDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setMaximumHeight(20);
    return l;
}

} // namespace

// Built once, on the first call, from the table moveClick searches, so the published words and the
// accepted words cannot drift apart.
const QStringList& CrossSectionDock::directionWords()
{
    static const QStringList words = [] {
        QStringList w;
        for (const Direction& d : kDirections)
            w << QLatin1String(d.word);
        return w;
    }();
    return words;
}

CrossSectionDock::CrossSectionDock(CrossSectionManager& manager, IViewManager& views, QWidget* parent)
    : QDockWidget(tr("Cross Section"), parent), manager(manager), views(views)
{
    buildForm();
    showUnit();
    updateForms();
    connectControls();
}

void CrossSectionDock::showUnit()
{
    const QString unit = appstate.coordInfo.linearUnit().bracketed() + QLatin1Char(':');
    cbUseLen->setText(tr("Length") + unit);
    cbUseWidth->setText(tr("Width") + unit);
    labelFB->setText(tr("F/B step") + unit);
    labelLR->setText(tr("L/R step") + unit);
}

// The labels are rebuilt at each showing, so they name the unit in force at that moment and not
// the one from construction.
void CrossSectionDock::showEvent(QShowEvent* event)
{
    showUnit();
    QDockWidget::showEvent(event);
}

CrossSectionDock::~CrossSectionDock()
{
    qDebug() << "Delete cross section";
}

void CrossSectionDock::buildForm()
{
    setObjectName(QStringLiteral("CrossSectionDock"));
    resize(339, 665);
    // No height of its own: the window scrolls the controls where a screen is short of it.
    setMinimumWidth(106);
    setAutoFillBackground(false);
    auto* contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto* layout = new QVBoxLayout(contents);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(9);
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(6, m.top(), 6, m.bottom());
    // Stacks the given widgets closely in a layout of their own, so a caption stays next to its
    // control while the groups stand further apart.
    auto group = [&](const char* name, std::initializer_list<QWidget*> widgets) {
        auto* sub = new QVBoxLayout();
        sub->setObjectName(QLatin1String(name));
        sub->setSpacing(3);
        for (QWidget* w : widgets)
            sub->addWidget(w);
        layout->addLayout(sub);
    };

    comboDestView = new QComboBox(contents);
    comboDestView->setObjectName(QStringLiteral("comboDestView"));
    group("verticalLayout_3", {label(contents, "label_Dest", tr("Destination:")), comboDestView});

    cbUseLen = new QCheckBox(contents);
    cbUseLen->setObjectName(QStringLiteral("cbUseLen"));
    spinLength = spinBox(contents, "spinLength", 0.01, 100000);
    spinLength->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    group("verticalLayout_4", {cbUseLen, spinLength});

    cbUseWidth = new QCheckBox(contents);
    cbUseWidth->setObjectName(QStringLiteral("cbUseWidth"));
    spinWidth = spinBox(contents, "spinWidth", 0.01, 100000);
    group("verticalLayout_5", {cbUseWidth, spinWidth});
    for (QCheckBox* padlock : {cbUseLen, cbUseWidth})
        padlock->setStyleSheet(QLatin1String(kPadlockStyle));

    spinStepFB = spinBox(contents, "spinStepFB", 0.01, 1000);
    // The label starts empty because its text depends on the unit; showUnit fills it once the form
    // is built.
    group("verticalLayout_6", {labelFB = label(contents, "label_FBstep", QString()), spinStepFB});
    spinStepLR = spinBox(contents, "spinStepLR", 0.01, 1000);
    QLabel* lr = labelLR = label(contents, "label_LRstep", QString());
    lr->setMinimumHeight(20);
    group("verticalLayout_7", {lr, spinStepLR});
    spinFastRatio = spinBox(contents, "spinFastRatio", 1, 1000);
    spinFastRatio->setBackgroundRole(QPalette::Window);
    spinFastRatio->setToolTip(tr("Multiplies or divides steps, depending on Fast/Slow selection."));
    group("verticalLayout_8", {label(contents, "label_slow", tr("Fast/Slow ratio x:")), spinFastRatio});
    // The expanding spacer takes up the spare height, which keeps the controls together at the
    // top.
    layout->addSpacerItem(new QSpacerItem(20, 311, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setWidget(contents);
}

// --- settings ---

int CrossSectionDock::currentComboViewId() const
{
    // Gives 0 when nothing is selected. Callers that store the id test the index first, so that
    // this 0 does not replace the last destination.
    return comboDestView->currentIndex() < 0 ? 0 : comboDestView->currentData().toInt();
}

// Replaces the whole copy, so step values typed but not yet read from their boxes are lost.
void CrossSectionDock::updateForms()
{
    m_data = application();
    DataToControls();
}

void CrossSectionDock::setFromViewport(int viewId)
{
    m_data.FromView_id = viewId;
    PropagateDataToApplication();
}

bool CrossSectionDock::isWidthSet() const
{
    return cbUseWidth->isChecked();
}

// Publishes the whole copy, not just the field that changed. Whatever others set in the
// application is overwritten unless it was first copied into m_data, which is why ControlsToData
// and changeViewportData fetch isCrossSectionDefined and FromView_id before they call this.
void CrossSectionDock::PropagateDataToApplication()
{
    const bool broken = application().isBrokenSectionOn; // the profile's, never the dock's
    application() = m_data;
    application().isBrokenSectionOn = broken;
}

void CrossSectionDock::DataToControls()
{
    // Setting a spin box emits valueChanged even from code, which would run changeLenght or
    // changeWidth and call the manager while the form is only being filled. The combo's
    // textActivated and the check boxes' clicked come from the user alone.
    disconnectControls();
    // If no item carries the stored id, the combo keeps its selection and m_data keeps its id.
    for (int i = 0; i < comboDestView->count(); ++i)
        if (comboDestView->itemData(i).toInt() == m_data.ToView_id)
            comboDestView->setCurrentIndex(i);
    cbUseLen->setChecked(m_data.useLength);
    cbUseWidth->setChecked(m_data.useWidth);
    spinLength->setValue(m_data.length);
    spinWidth->setValue(m_data.width);
    spinStepFB->setValue(m_data.fbStep);
    spinStepLR->setValue(m_data.lrStep);
    spinFastRatio->setValue(m_data.fastRatio);
    spinFastRatio->setBackgroundRole(QPalette::Window);
    connectControls();
}

void CrossSectionDock::connectControls()
{
    // A filled list means the signals are already connected; a second set would run each slot
    // twice per edit and resize the section twice. The constructor relies on this, as updateForms
    // has connected them by then.
    if (!controlConnections.isEmpty())
        return;
    // The two step boxes and the ratio have no connection: their values are picked up when
    // ControlsToData or changeViewportData next runs, and moveClick calls the former before it
    // moves anything.
    controlConnections = {
        connect(comboDestView, &QComboBox::textActivated, this, &CrossSectionDock::changeViewportData),
        connect(cbUseLen, &QCheckBox::clicked, this, &CrossSectionDock::changeViewportData),
        connect(cbUseWidth, &QCheckBox::clicked, this, &CrossSectionDock::changeViewportData),
        connect(spinLength, &QDoubleSpinBox::valueChanged, this, &CrossSectionDock::changeLenght),
        connect(spinWidth, &QDoubleSpinBox::valueChanged, this, &CrossSectionDock::changeWidth),
    };
}

void CrossSectionDock::disconnectControls()
{
    for (const QMetaObject::Connection& c : std::as_const(controlConnections))
        disconnect(c);
    controlConnections.clear();
}

void CrossSectionDock::ControlsToData()
{
    // With an empty combo the former destination stays, rather than becoming 0.
    if (comboDestView->currentIndex() >= 0)
        m_data.ToView_id = currentComboViewId();
    m_data.useLength = cbUseLen->isChecked();
    m_data.useWidth = cbUseWidth->isChecked();
    m_data.length = spinLength->value();
    m_data.width = spinWidth->value();
    m_data.fbStep = spinStepFB->value();
    m_data.lrStep = spinStepLR->value();
    m_data.fastRatio = spinFastRatio->value();
    // These two are set by others as well, so the application's present values are taken over
    // before the copy is published.
    m_data.isCrossSectionDefined = application().isCrossSectionDefined;
    m_data.FromView_id = application().FromView_id;
    PropagateDataToApplication();
}

void CrossSectionDock::changeViewportData()
{
    if (comboDestView->currentIndex() >= 0)
        m_data.ToView_id = currentComboViewId();
    m_data.useLength = cbUseLen->isChecked();
    m_data.useWidth = cbUseWidth->isChecked();
    // A closed padlock also disables its box: the size is fixed until the padlock is opened again.
    spinLength->setEnabled(!m_data.useLength);
    spinWidth->setEnabled(!m_data.useWidth);
    // An unlocked size is taken from the destination's newest section, or is 10 when that view has
    // none.
    if (!m_data.useLength)
        m_data.length = manager.getLastLenght(m_data.ToView_id);
    if (!m_data.useWidth)
        m_data.width = manager.getLastWidth(m_data.ToView_id);
    // The steps are read before DataToControls, which would otherwise write the old values over
    // what the user typed.
    m_data.fbStep = spinStepFB->value();
    m_data.lrStep = spinStepLR->value();
    m_data.fastRatio = spinFastRatio->value();
    m_data.isCrossSectionDefined = application().isCrossSectionDefined;
    m_data.FromView_id = application().FromView_id;
    DataToControls();
    PropagateDataToApplication();
}

// The manager wants the difference, not the new length, so the old value is saved first. Going
// from 10 to 12 passes 2, and the manager moves each end out by 1. With the padlock closed or a
// broken section on, the value is only stored.
void CrossSectionDock::changeLenght()
{
    const double old = m_data.length;
    m_data.length = spinLength->value();
    application().length = m_data.length;
    if (!cbUseLen->isChecked() && !application().isBrokenSectionOn)
        manager.changeLenght(m_data.ToView_id, m_data.length - old);
}

void CrossSectionDock::changeWidth()
{
    const double old = m_data.width;
    m_data.width = spinWidth->value();
    if (!cbUseWidth->isChecked() && !application().isBrokenSectionOn)
        manager.changeWidth(m_data.ToView_id, m_data.width - old);
    // The new width is in the settings before the redraw is requested. The redraw is for a defined
    // section whose destination is another view than its source.
    CrossSectionSettings& app = application();
    app.width = m_data.width;
    if (app.isCrossSectionDefined && app.ToView_id != -1 && app.ToView_id != app.FromView_id)
        views.requestFullRender(app.ToView_id, false);
}

// Takes over the sizes a tool reports while the user draws; a locked size ignores them. Only the
// copy and the controls change here, not the application's settings. The key "lenght" must keep
// this spelling to match the sender's.
void CrossSectionDock::crossSectionOutput(const FunctionOutputValues& values)
{
    if (!cbUseLen->isChecked())
        m_data.length = values.value(QStringLiteral("lenght")).toDouble();
    if (!cbUseWidth->isChecked())
        m_data.width = values.value(QStringLiteral("width")).toDouble();
    if (!m_data.useAngle)
        m_data.angle = values.value(QStringLiteral("angle")).toDouble();
    DataToControls();
}

void CrossSectionDock::setDestCombo(const QMap<int, QString>& list)
{
    // Clearing and refilling emit no textActivated, so changeViewportData does not run. The first
    // item added to the empty combo becomes the selected one, which is the lowest id.
    comboDestView->clear();
    for (auto it = list.cbegin(); it != list.cend(); ++it) // ascending ids
        comboDestView->addItem(it.value(), it.key());
    emit comboDestViewContentUpdate();
}

void CrossSectionDock::viewVisibilityChanged(const QMap<int, QString>& list)
{
    // The old id has to be read before the refill, which selects the first view again. With view 3
    // chosen and views 1 to 3 listed, the choice falls back to 1 and the section counts as no
    // longer defined. The flag is cleared in the application before ControlsToData, which copies
    // it from there.
    const int oldId = currentComboViewId();
    setDestCombo(list);
    if (currentComboViewId() != oldId)
        application().isCrossSectionDefined = false;
    ControlsToData();
}

void CrossSectionDock::moveClick(const QString& direction)
{
    // Publishes the typed steps and the destination first, so the move goes to the view the combo
    // shows.
    ControlsToData();
    const double fb = spinStepFB->value();
    const double lr = spinStepLR->value();
    const double ratio = spinFastRatio->value();
    // The words are compared whole, so "Forward" does not match "FastForward", and the first match
    // ends the search.
    for (const Direction& d : kDirections) {
        if (direction != QLatin1String(d.word) && direction != tr(d.word))
            continue;
        // With an L/R step of 2 and a ratio of 5, "FastLeft" moves by 10 and "SlowLeft" by 0.4.
        // The ratio box starts at 1, so the division cannot meet a zero.
        double step = d.step == Step::FB ? fb : lr;
        if (d.speed == Speed::Fast)
            step *= ratio;
        else if (d.speed == Speed::Slow)
            step /= ratio;
        (manager.*d.move)(m_data.ToView_id, step);
        return;
    }
}

// --- slots nothing connects: kept for the hot keys and menus of later versions ---

void CrossSectionDock::removeLastClip()
{
    manager.setCameraView(m_data.ToView_id);
}

void CrossSectionDock::removeClip()
{
    manager.removeCrossSectionByViewId(m_data.ToView_id, false);
}

void CrossSectionDock::changeCrossSectionBBVisible(bool visible)
{
    manager.setBoundBoxVisible(visible);
}

void CrossSectionDock::choseCorrectElements(bool brokenSection)
{
    if (brokenSection) {
        // setChecked emits no clicked, so changeViewportData does not run; the ControlsToData at
        // the end stores the opened padlock.
        cbUseLen->setChecked(false);
        emit replaceActionToBrokenSection();
    } else {
        emit replaceActionToCrossSection();
    }
    cbUseLen->setEnabled(!brokenSection);
    spinLength->setEnabled(!brokenSection);
    ControlsToData();
}
