/*
 * Builds a form of four tool box pages for automatic classification and converts between its
 * widgets and AutoClassControllerParams. The spin boxes hold the numeric values; a slider beside
 * one is only a second handle on it, kept equal by pair(). The three check boxes on the first page
 * decide the calculation mode through modeOf(), and onClassBoxChanged() enables or disables the
 * other pages to match. onPageChanged() turns the user back from a disabled page. Labels of
 * lengths are rewritten with the current unit whenever the widget is shown.
 */
#include "ClassificationDock/AutoClassGUI.h"

#include "Settings/ViewerState.h"
#include "Widgets/PlainMessageBox.h"
#include "Widgets/SpaceDoubleSpinBox.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QToolBox>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Two decimals match the hundredths in which pair() moves the sliders. The range also limits
// values set from code: a max_building_size of 600 would show, and come back from getParams(), as
// 500.
QDoubleSpinBox* spinBox(QWidget* parent, const char* name, double min, double max, double step = 1.0)
{
    auto* spin = new SpaceDoubleSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setDecimals(2);
    spin->setRange(min, max);
    spin->setSingleStep(step);
    return spin;
}

// Sliders hold whole numbers, so their range is 100 times that of the spin box beside them: -1 to
// 1 becomes -100 to 100.
QSlider* slider(QWidget* parent, const char* name, int min, int max)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    return s;
}

// A row of the form: its label and controls share the tool tip.
QLabel* addRow(QFormLayout* form, const QString& label, const QString& tip, std::initializer_list<QWidget*> controls)
{
    // Label and row have no parent yet; form->addRow() hands them over to the form, so they need
    // no delete here.
    auto* labelWidget = new QLabel(label);
    labelWidget->setToolTip(tip);
    auto* row = new QHBoxLayout;
    for (QWidget* c : controls) {
        c->setToolTip(tip);
        row->addWidget(c);
    }
    form->addRow(labelWidget, row);
    // Returned so that the caller can keep it in lengthLabels, where showUnit() finds it.
    return labelWidget;
}

// Qt wraps a rich text tool tip, while a long plain one would run on in a single line. The text
// goes in unescaped, so a '<' or '&' in it would be read as markup.
QString html(const char* text)
{
    return QStringLiteral("<html><head/><body><p>%1</p></body></html>").arg(QLatin1String(text));
}
} // namespace

AutoClassGUI::AutoClassGUI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AutoClassGUI"));
    auto* layout = new QVBoxLayout(this);
    toolBox = new QToolBox(this);
    toolBox->setObjectName(QStringLiteral("toolBox"));
    layout->addWidget(toolBox);

    auto* generalTab = new QWidget;
    generalTab->setObjectName(QStringLiteral("generalTab"));
    auto* general = new QFormLayout(generalTab);
    groundCB = new QCheckBox(tr("Ground"), generalTab);
    groundCB->setObjectName(QStringLiteral("groundCB"));
    buildingsCB = new QCheckBox(tr("Buildings"), generalTab);
    buildingsCB->setObjectName(QStringLiteral("buildingsCB"));
    vegeCB = new QCheckBox(tr("Vegetation"), generalTab);
    vegeCB->setObjectName(QStringLiteral("vegeCB"));
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(groundCB);
    boxes->addWidget(buildingsCB);
    boxes->addWidget(vegeCB);
    general->addRow(new QLabel(tr("Classify:")), boxes);
    // Shown and hidden by onClassBoxChanged(), according to modeOf().
    invalidCombLabel = new QLabel(tr("Invalid combination, classification not possible"), generalTab);
    invalidCombLabel->setObjectName(QStringLiteral("invalidCombLabel"));
    invalidCombLabel->setWordWrap(true);
    general->addRow(invalidCombLabel);
    hIndexSpin = spinBox(generalTab, "hIndexSpin", 10, 500);
    // Each entry pairs a label with its text without the unit, from which showUnit() builds the
    // full text. A new row for a length belongs in this list too, or its label would show no unit.
    lengthLabels.append({addRow(general, tr("H-index Subdiv."),
           html("Before ground classification, ground seed points are searched for in each blocks of size specified "
                "above, in the unit of the coordinate system. Use h-index subdivision of size larger than the largest "
                "building. Set value between 20 and 50 m (66 and 164 ft) for non-building areas. Avoid value below "
                "10 m (33 ft)"),
           {hIndexSpin}), tr("H-index Subdiv.")});

    auto* groundTab = new QWidget;
    groundTab->setObjectName(QStringLiteral("groundTab"));
    auto* ground = new QFormLayout(groundTab);
    grndExtrTuningSlider = slider(groundTab, "grndExtrTuningSlider", -100, 100);
    grndExtrTuningSpin = spinBox(groundTab, "grndExtrTuningSpin", -1, 1, 0.1);
    addRow(ground, tr("Ground extraction tuning:"),
           html("Modifies selected general ground classification strategy towards more (+1) or less aggressive(-1)"),
           {grndExtrTuningSlider, grndExtrTuningSpin});

    auto* buildingsTab = new QWidget;
    buildingsTab->setObjectName(QStringLiteral("buildingsTab"));
    auto* buildings = new QFormLayout(buildingsTab);
    minBldngSizeSpin = spinBox(buildingsTab, "minBldngSizeSpin", 1, 50);
    lengthLabels.append({addRow(buildings, tr("Min dist. to ground"),
                                html("Min. 2D distance between building seeds and ground points"), {minBldngSizeSpin}),
                         tr("Min dist. to ground")});
    minBldngHeightSpin = spinBox(buildingsTab, "minBldngHeightSpin", 1, 10);
    // Created empty, since showUnit() writes the text at the end of the constructor. The next line
    // fetches the label with last(), so no other entry may be appended in between.
    lengthLabels.append({new QLabel, tr("Min. building height")});
    buildings->addRow(lengthLabels.last().first, minBldngHeightSpin);
    blndgDetectStratSlider = slider(buildingsTab, "blndgDetectStratSlider", -100, 100);
    blndgDetectStratSpin = spinBox(buildingsTab, "blndgDetectStratSpin", -1, 1, 0.1);
    addRow(buildings, tr("Building detection strategy:"),
           html("Modifies the approach to detection of building seed points. More aggressive approach results in more "
                "buildings seeds and consequently more buildings"),
           {blndgDetectStratSlider, blndgDetectStratSpin});
    blndgExpansStratSlider = slider(buildingsTab, "blndgExpansStratSlider", -100, 100);
    blndgExpansStratSpin = spinBox(buildingsTab, "blndgExpansStratSpin", -1, 1, 0.1);
    addRow(buildings, tr("Building expansion strategy:"),
           html("Modifies the strategy of expanding building class points starting from previously detected seed "
                "points. More aggressive strategy results in more points joined to each building"),
           {blndgExpansStratSlider, blndgExpansStratSpin});
    // Runs from 0 to 1, while the two strategies above run from -1 to 1, hence the slider's lower
    // end at 0.
    blndgSensToEchoSlider = slider(buildingsTab, "blndgSensToEchoSlider", 0, 100);
    blndgSensToEchoSpin = spinBox(buildingsTab, "blndgSensToEchoSpin", 0, 1, 0.1);
    addRow(buildings, tr("Sensitivity to echo:"),
           html("Modifies the influence of return number on a building classification result. The higher this value "
                "is set points with multiple returns are less likely to be classified as buildings. Can be used to "
                "separate buildings from vegetation. "),
           {blndgSensToEchoSlider, blndgSensToEchoSpin});
    ultraAggressiveBldngExpCB = new QCheckBox(tr("Ultra Aggressive Building Expansion"), buildingsTab);
    ultraAggressiveBldngExpCB->setObjectName(QStringLiteral("ultraAggressiveBldngExpCB"));
    ultraAggressiveBldngExpCB->setToolTip(
        html("Turns off limiting buildings expansion by 2D ground points buffer. As a result more points representing "
             "building features having ground points beneath will be classified as buildings"));
    buildings->addRow(ultraAggressiveBldngExpCB);

    auto* vegeTab = new QWidget;
    vegeTab->setObjectName(QStringLiteral("vegeTab"));
    auto* vege = new QFormLayout(vegeTab);
    vegLowLimitSpin = spinBox(vegeTab, "vegLowLimitSpin", 0.1, 2, 0.1);
    lengthLabels.append({new QLabel, tr("Low limit")});
    vege->addRow(lengthLabels.last().first, vegLowLimitSpin);
    vegMedLimitSpin = spinBox(vegeTab, "vegMedLimitSpin", 1, 20, 0.1);
    lengthLabels.append({new QLabel, tr("Med. limit")});
    vege->addRow(lengthLabels.last().first, vegMedLimitSpin);
    sensToEchoSlider = slider(vegeTab, "sensToEchoSlider", 0, 100);
    sensToEchoSpin = spinBox(vegeTab, "sensToEchoSpin", 0, 1, 0.1);
    addRow(vege, tr("Sensitivity to echo:"),
           html("Sets the ratio of nonsingle return points an evaluated point has to have in its neighbourhood to be "
                "classified as vegetation"),
           {sensToEchoSlider, sensToEchoSpin});
    vegExtractStratSlider = slider(vegeTab, "vegExtractStratSlider", -100, 100);
    vegExtractStratSpin = spinBox(vegeTab, "vegExtractStratSpin", -1, 1, 0.1);
    addRow(vege, tr("Vegetation extraction strategy:"),
           html("Modifies vegetation detection strategy. More aggressive strategy more points will be added to the "
                "vegetation classes"),
           {vegExtractStratSlider, vegExtractStratSpin});

    // The order fixes the page indexes 0 to 3, which onClassBoxChanged() and onPageChanged() use
    // as plain numbers; a page put in between would shift them.
    toolBox->addItem(generalTab, tr("General Settings"));
    toolBox->addItem(groundTab, tr("Ground"));
    toolBox->addItem(buildingsTab, tr("Buildings"));
    toolBox->addItem(vegeTab, tr("Vegetation"));

    pushButton = new QPushButton(tr("Restore default settings"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    layout->addWidget(pushButton);

    // Connected before setParams() below, which sets only the spin boxes and relies on these
    // connections to move the sliders.
    pair(grndExtrTuningSlider, grndExtrTuningSpin);
    pair(blndgDetectStratSlider, blndgDetectStratSpin);
    pair(blndgExpansStratSlider, blndgExpansStratSpin);
    pair(blndgSensToEchoSlider, blndgSensToEchoSpin);
    pair(sensToEchoSlider, sensToEchoSpin);
    pair(vegExtractStratSlider, vegExtractStratSpin);
    for (QCheckBox* box : {groundCB, buildingsCB, vegeCB})
        connect(box, &QCheckBox::stateChanged, this, &AutoClassGUI::onClassBoxChanged);
    connect(toolBox, &QToolBox::currentChanged, this, &AutoClassGUI::onPageChanged);
    connect(pushButton, &QPushButton::clicked, this, &AutoClassGUI::restoreDefaults);

    // onPageChanged() gives its message through this member and does not open the box itself.
    inform = [](const QString& title, const QString& text) {
        PlainMessageBox::run(nullptr, QMessageBox::Information, title, text);
    };
    setParams(AutoClassControllerParams());
    // Needed although the boxes are connected: stateChanged comes only when a state changes, so
    // boxes that setParams() leaves as they were would never bring pages and warning into line.
    onClassBoxChanged();
    lastTab = 0;
    invalidCombLabel->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
    toolBox->setCurrentIndex(0);
    // Comes last because it reaches only the labels already in lengthLabels.
    showUnit(appstate.coordInfo.linearUnit());
}

// Starts from the stored text and not from what the label shows, so repeated calls replace the
// unit and do not add a second one.
void AutoClassGUI::showUnit(const LinearUnit& unit)
{
    for (const auto& [label, text] : std::as_const(lengthLabels))
        label->setText(text + unit.bracketed() + QLatin1Char(':'));
}

// The coordinate system may have changed while the widget was hidden, so the unit is read afresh
// each time.
void AutoClassGUI::showEvent(QShowEvent* event)
{
    showUnit(appstate.coordInfo.linearUnit());
    QWidget::showEvent(event);
}

// Ties the two both ways without an endless loop, because setValue() emits nothing when the value
// stays the same. Slider 37 sets the spin box to 0.37, which asks the slider for 37 again, and
// there it ends.
void AutoClassGUI::pair(QSlider* s, QDoubleSpinBox* spin)
{
    connect(s, &QSlider::valueChanged, spin, [spin](int v) { spin->setValue(v / 100.0); });
    // Rounded, not cut off: 0.29 * 100 comes out just below 29 in floating point, and plain int()
    // would make it 28 and pull the spin box back to 0.28.
    connect(spin, &QDoubleSpinBox::valueChanged, s, [s](double v) { s->setValue(int(std::lround(v * 100.0))); });
}

// Maps the eight combinations of ticks to a mode. Two of them are INVALID: nothing ticked, and
// ground with vegetation but without buildings. The tests build on each other, so their order
// matters.
Calculation_Mode AutoClassGUI::modeOf(bool ground, bool buildings, bool vegetation)
{
    if (ground && buildings && vegetation)
        return ALL_CLASSES;
    if (ground && !buildings && !vegetation)
        return GROUND;
    // All three together have been dealt with above, so vegetation is off here.
    if (ground && buildings)
        return GROUND_AND_BUILDINGS;
    if (buildings && !vegetation)
        return BUILDINGS;
    // Ground with buildings and buildings alone have both returned by now, which leaves buildings
    // with vegetation.
    if (buildings)
        return BUILDINGS_AND_VEGETATION;
    if (vegetation && !ground)
        return VEGETATION;
    // Reached with no tick at all, or with ground and vegetation.
    return INVALID;
}

// Reads the spin boxes and not the sliders, which hold the same values times 100. calcMode can be
// INVALID, so a caller has to look at it before starting a classification.
AutoClassControllerParams AutoClassGUI::getParams() const
{
    AutoClassControllerParams p;
    p.calcMode = modeOf(groundCB->isChecked(), buildingsCB->isChecked(), vegeCB->isChecked());
    p.max_building_size = hIndexSpin->value();
    p.grndgrw = grndExtrTuningSpin->value();
    p.min_building_size = minBldngSizeSpin->value();
    p.min_building_height = minBldngHeightSpin->value();
    p.bulinit = blndgDetectStratSpin->value();
    p.bulgrow = blndgExpansStratSpin->value();
    p.bughost = blndgSensToEchoSpin->value();
    // Kept as a number in the parameters; setParams() ticks the box for exactly 1.
    p.ultra_aggresive_building_expansion = ultraAggressiveBldngExpCB->isChecked() ? 1 : 0;
    p.low_vegetation_limit = vegLowLimitSpin->value();
    p.med_vegetation_limit = vegMedLimitSpin->value();
    p.veghost = sensToEchoSpin->value();
    p.veggeom = vegExtractStratSpin->value();
    return p;
}

// The counterpart of getParams(), except that INVALID clears all three boxes: ground with
// vegetation is read as INVALID and comes back with nothing ticked. Values outside a spin box's
// range are pulled to its nearest end.
void AutoClassGUI::setParams(const AutoClassControllerParams& p)
{
    const bool all = p.calcMode == ALL_CLASSES;
    // The boxes change one after another, and each change runs onClassBoxChanged(). Going from
    // VEGETATION to ALL_CLASSES, ground is ticked first, so the warning is switched on until
    // buildings follows; the last change settles it.
    groundCB->setChecked(all || p.calcMode == GROUND || p.calcMode == GROUND_AND_BUILDINGS);
    buildingsCB->setChecked(all || p.calcMode == GROUND_AND_BUILDINGS || p.calcMode == BUILDINGS
                            || p.calcMode == BUILDINGS_AND_VEGETATION);
    vegeCB->setChecked(all || p.calcMode == BUILDINGS_AND_VEGETATION || p.calcMode == VEGETATION);
    // Each spin box with a slider moves it along through pair().
    hIndexSpin->setValue(p.max_building_size);
    grndExtrTuningSpin->setValue(p.grndgrw);
    minBldngSizeSpin->setValue(p.min_building_size);
    minBldngHeightSpin->setValue(p.min_building_height);
    blndgDetectStratSpin->setValue(p.bulinit);
    blndgExpansStratSpin->setValue(p.bulgrow);
    blndgSensToEchoSpin->setValue(p.bughost);
    ultraAggressiveBldngExpCB->setChecked(p.ultra_aggresive_building_expansion == 1);
    vegLowLimitSpin->setValue(p.low_vegetation_limit);
    vegMedLimitSpin->setValue(p.med_vegetation_limit);
    sensToEchoSpin->setValue(p.veghost);
    vegExtractStratSpin->setValue(p.veggeom);
}

// Takes everything from the present ticks, so it can be called at any time and in any number. Page
// 0 is left out, as it holds the check boxes and must stay usable.
void AutoClassGUI::onClassBoxChanged()
{
    // Only the pages: their titles stay clickable, so that a click says why a page is off.
    toolBox->widget(1)->setEnabled(groundCB->isChecked());
    toolBox->widget(2)->setEnabled(buildingsCB->isChecked());
    toolBox->widget(3)->setEnabled(vegeCB->isChecked());
    // Asks modeOf() as getParams() does, so the warning is on exactly when getParams() would
    // return INVALID.
    invalidCombLabel->setVisible(modeOf(groundCB->isChecked(), buildingsCB->isChecked(), vegeCB->isChecked())
                                 == INVALID);
}

// Runs after the tool box has already switched, so a disabled page has to be left again. With page
// 0 open and Buildings unticked, a click on page 2 brings the message and then page 0 back.
void AutoClassGUI::onPageChanged(int index)
{
    // Indexed by page. Page 0 has no text because it is never disabled; the range test below keeps
    // the null pointer from being used.
    static const char* const kDisabled[] = {nullptr, "Ground class is disabled from classification",
                                            "Buildings class is disabled from classification",
                                            "Vegetation class is disabled from classification"};
    if (index >= 1 && index <= 3 && !toolBox->widget(index)->isEnabled()) {
        inform(tr("Information"), tr(kDisabled[index]));
        // Emits currentChanged again, so this method runs a second time, nested, for the page it
        // returns to.
        toolBox->setCurrentIndex(lastTab);
        return;
    }
    // Reached only for a page that was accepted, so lastTab is not set to the one just refused.
    lastTab = index;
}

void AutoClassGUI::restoreDefaults()
{
    // A default-constructed parameter object is the one source of the defaults, here as in the
    // constructor.
    setParams(AutoClassControllerParams());
    // Called directly for the same reason as in the constructor: when no tick changes, no signal
    // comes.
    onClassBoxChanged();
}
