/*
 * Builds the widget tree of a settings panel in code. Small local helpers create a widget, give it
 * an object name and set its range and start value; setupUi then stacks the parts in one column,
 * fills the six tool box pages and stores the pointers in the struct's members. Widgets and
 * layouts get a Qt parent on creation, so the tree under the given widget owns them and nothing is
 * deleted by hand. No signal is connected here, so start values are set before a slot can hear
 * them.
 */
#include "DisplayOptions/Dialogs/DisplayOptionsForm.h"

#include "Widgets/SpaceDoubleSpinBox.h"
#include "Widgets/SpaceSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolBox>
#include <QVBoxLayout>

namespace {

// Stands in for QObject::tr, which a plain struct lacks. The fixed context "DisplayOptions" is
// part of the translation key: with another context or a changed source text the lookup fails and
// the English text is returned.
QString tr(const char* text)
{
    return QCoreApplication::translate("DisplayOptions", text);
}

// Returns the widget with its own type, so one expression can create it, name it and store it in a
// typed member without a cast. The object name is what findChild and style sheet selectors match.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QSlider* slider(QWidget* parent, const char* name, int lo, int hi, int value)
{
    // The range must come before the value. A new QSlider spans 0 to 99 and clamps what it is
    // given, so an azimuth of 315 set first would end as 99 and stay there once the range grew to
    // 360.
    auto* s = named(new QSlider(Qt::Horizontal, parent), name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

QDoubleSpinBox* rangeSpin(QWidget* parent, const char* name, double lo)
{
    auto* s = named(new SpaceDoubleSpinBox(parent), name);
    // Three decimals are needed for the smallest lower bound in use: 0.001 shown with the default
    // two would round to 0.00.
    s->setDecimals(3);
    // Widening or narrowing the range also corrects the value. A new box holds 0, so with a lower
    // bound of -10000000 it stays at 0, while with 0.001 it is lifted to 0.001.
    s->setRange(lo, 10000000.0);
    // Typed digits are reported when the entry is finished, not one by one: typing 125 gives one
    // valueChanged instead of values for 1, 12 and 125.
    s->setKeyboardTracking(false);
    return s;
}

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int step, int value)
{
    // As with the sliders, the range goes in before the value, because a new spin box also stops
    // at 99. The step affects the arrows and the wheel, not typed numbers: with step 5 a user can
    // still enter 32.
    auto* s = named(new SpaceSpinBox(parent), name);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setValue(value);
    s->setKeyboardTracking(false);
    return s;
}

// Returns the page's layout rather than the page; callers get the page back through parentWidget()
// and use it as the parent of their widgets. Pages take their index from the order of these calls.
QFormLayout* page(QToolBox* box, const char* name, const QString& title)
{
    auto* w = named(new QWidget(box), name);
    box->addItem(w, title);
    return new QFormLayout(w);
}

} // namespace

// Expects a widget that has no layout yet, and one call per form: a second call would overwrite
// the pointers while the first widgets live on under `contents`.
void DisplayOptionsForm::setupUi(QWidget* contents)
{
    layout = new QVBoxLayout(contents);
    listViewport = named(new QListWidget(contents), "listViewport");
    comboBGeneralSettingsSet = named(new QComboBox(contents), "comboBGeneralSettingsSet");
    tBoxOptions = named(new QToolBox(contents), "tBoxOptions");
    layout->addWidget(listViewport);
    layout->addWidget(comboBGeneralSettingsSet);
    // Stretch 1 against 0 for the neighbours hands spare height to the tool box when the dock
    // grows.
    layout->addWidget(tBoxOptions, 1);

    QFormLayout* g = page(tBoxOptions, "Global_page", tr("Global"));
    QWidget* gp = g->parentWidget();
    comboBGlobalSettingsSet = named(new QComboBox(gp), "comboBGlobalSettingsSet");
    g->addRow(comboBGlobalSettingsSet);
    hSliderGlobalCloudPointSize = slider(gp, "hSliderGlobalCloudPointSize", 0, 99, 0);
    hSliderGlobalCloudPointSize->setPageStep(10);
    g->addRow(tr("Point size:"), hSliderGlobalCloudPointSize);
    // The two radio buttons exclude each other without a button group because they share the
    // parent gp. Giving one of them another parent would let both be checked.
    radioBGlobalFixed = named(new QRadioButton(tr("Fixed"), gp), "radioBGlobalFixed");
    radioBGlobalAuto = named(new QRadioButton(tr("Automatic (zoom dependent)"), gp), "radioBGlobalAuto");
    radioBGlobalFixed->setChecked(true);
    g->addRow(radioBGlobalFixed);
    g->addRow(radioBGlobalAuto);
    hSliderGlobalCloudBrightness = slider(gp, "hSliderGlobalCloudBrightness", 0, 99, 0);
    g->addRow(tr("Point cloud brightness:"), hSliderGlobalCloudBrightness);
    hSliderGlobalCloudDetail = slider(gp, "hSliderGlobalCloudDetail", 0, 100, 50);
    g->addRow(tr("Point cloud detail level:"), hSliderGlobalCloudDetail);
    // The lower end is 5, so the slider cannot be moved to zero parallax.
    hSliderParallax = slider(gp, "hSliderParallax", 5, 100, 25);
    g->addRow(tr("Parallax in stereo view:"), hSliderParallax);
    checkBShowBoundingBox = named(new QCheckBox(tr("Show bounding box"), gp), "checkBShowBoundingBox");
    checkBShowCube = named(new QCheckBox(tr("Show cube"), gp), "checkBShowCube");
    checkBShowCube->setChecked(true);
    checkBShowAxes = named(new QCheckBox(tr("Show axes"), gp), "checkBShowAxes");
    checkBShowVexalBB = named(new QCheckBox(tr("Show Vexal Server box"), gp), "checkBShowVexalBB");
    checkBShowHaircross = named(new QCheckBox(tr("Show haircross"), gp), "checkBShowHaircross");
    // Rows appear in the order of this list. A new check box has to be added here as well as
    // created above, or it has no place in the form.
    for (QCheckBox* box : {checkBShowBoundingBox, checkBShowCube, checkBShowAxes, checkBShowVexalBB, checkBShowHaircross})
        g->addRow(box);

    QFormLayout* i = page(tBoxOptions, "Intensity_page", tr("Intensity"));
    QWidget* ip = i->parentWidget();
    comboBIntensitySettingsSet = named(new QComboBox(ip), "comboBIntensitySettingsSet");
    i->addRow(comboBIntensitySettingsSet);
    minColorButton = named(new QPushButton(ip), "minColorButton");
    i->addRow(tr("Bottom range color:"), minColorButton);
    maxColorButton = named(new QPushButton(ip), "maxColorButton");
    i->addRow(tr("Top range color:"), maxColorButton);
    spinBIntensityStart = rangeSpin(ip, "spinBIntensityStart", -10000000.0);
    i->addRow(tr("Start:"), spinBIntensityStart);
    // The lower bound 0.001 keeps the range positive, whereas the start above may be negative.
    spinBIntensityRange = rangeSpin(ip, "spinBIntensityRange", 0.001);
    i->addRow(tr("Range:"), spinBIntensityRange);
    pButtonAutoScaleIntensity = named(new QPushButton(tr("Auto scale"), ip), "pButtonAutoScaleIntensity");
    i->addRow(pButtonAutoScaleIntensity);

    QFormLayout* e = page(tBoxOptions, "Elevation_page", tr("Elevation"));
    QWidget* ep = e->parentWidget();
    comboBElevationSettingsSet = named(new QComboBox(ep), "comboBElevationSettingsSet");
    e->addRow(comboBElevationSettingsSet);
    lEditElevationColorScheme = named(new QLineEdit(ep), "lEditElevationColorScheme");
    // Read-only stops typing but not setText: the dock writes the chosen file here and reads it
    // back when the set is saved.
    lEditElevationColorScheme->setReadOnly(true);
    e->addRow(tr("Color scheme:"), lEditElevationColorScheme);
    pButtonElevationSchemeLoad = named(new QPushButton(tr("Select scheme"), ep), "pButtonElevationSchemeLoad");
    pButtonElevationColorEdit = named(new QPushButton(tr("Edit colors"), ep), "pButtonElevationColorEdit");
    // The first button takes the label column, so the pair shares one row.
    e->addRow(pButtonElevationSchemeLoad, pButtonElevationColorEdit);
    checkBElevationSmoothColors = named(new QCheckBox(tr("Smooth colors"), ep), "checkBElevationSmoothColors");
    e->addRow(checkBElevationSmoothColors);
    spinBElevationStart = rangeSpin(ep, "spinBElevationStart", -10000000.0);
    e->addRow(tr("Start:"), spinBElevationStart);
    spinBElevationRange = rangeSpin(ep, "spinBElevationRange", 0.001);
    e->addRow(tr("Span:"), spinBElevationRange);
    pButtonAutoScaleElevation = named(new QPushButton(tr("Auto scale"), ep), "pButtonAutoScaleElevation");
    e->addRow(pButtonAutoScaleElevation);

    QFormLayout* c = page(tBoxOptions, "ClassesColors_page", tr("Class colors"));
    QWidget* cp = c->parentWidget();
    comboBClassesSettingsSet = named(new QComboBox(cp), "comboBClassesSettingsSet");
    c->addRow(comboBClassesSettingsSet);
    lEditClassesColorScheme = named(new QLineEdit(cp), "lEditClassesColorScheme");
    lEditClassesColorScheme->setReadOnly(true);
    c->addRow(tr("Color scheme:"), lEditClassesColorScheme);
    pButtonClassesSchemeLoad = named(new QPushButton(tr("Select scheme"), cp), "pButtonClassesSchemeLoad");
    pButtonClassesColorEdit = named(new QPushButton(tr("Edit colors"), cp), "pButtonClassesColorEdit");
    c->addRow(pButtonClassesSchemeLoad, pButtonClassesColorEdit);

    QFormLayout* m = page(tBoxOptions, "Mix_page", tr("Mix"));
    QWidget* mp = m->parentWidget();
    comboBMixSettingsSet = named(new QComboBox(mp), "comboBMixSettingsSet");
    m->addRow(comboBMixSettingsSet);
    // The pointers are taken by reference so that the call fills the struct's members. Slider and
    // spin box get the same limits, 0 to 99, and the same start, 50, so a value of one is valid in
    // the other; keeping them equal is left to the signals. Adding them to the inner layout moves
    // them from mp to the row widget.
    auto mixRow = [&](const QString& label, QSlider*& s, QSpinBox*& b, const char* sliderName, const char* spinName) {
        s = slider(mp, sliderName, 0, 99, 50);
        b = spin(mp, spinName, 0, 99, 1, 50);
        auto* row = new QWidget(mp);
        auto* h = new QHBoxLayout(row);
        // Without this the row would be inset by the style's margins and stand out from the other
        // rows.
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(s, 1);
        h->addWidget(b);
        m->addRow(label, row);
    };
    mixRow(tr("RGB:"), hSliderMixRGBValue, spinMixRgbValue, "hSliderMixRGBValue", "spinMixRgbValue");
    mixRow(tr("Elevation:"), hSliderMixElevationValue, spinBMixElevationValue, "hSliderMixElevationValue",
           "spinBMixElevationValue");
    mixRow(tr("Classification:"), hSliderMixClassificationValue, spinBClassificationValue,
           "hSliderMixClassificationValue", "spinBClassificationValue");
    mixRow(tr("Intensity:"), hSliderMixIntensityValue, spinBMixIntensityValue, "hSliderMixIntensityValue",
           "spinBMixIntensityValue");

    // The object name is "Mode_page" though the title reads "Model"; lookups by name need the
    // former.
    QFormLayout* md = page(tBoxOptions, "Mode_page", tr("Model"));
    QWidget* mdp = md->parentWidget();
    hSliderModelDetail = slider(mdp, "hSliderModelDetail", 0, 100, 50);
    hSliderModelDetail->setSingleStep(10);
    md->addRow(tr("Detail render range:"), hSliderModelDetail);
    md->addRow(new QLabel(tr("Lighting"), mdp));
    // The lighting angle and the azimuth below each have a spin box and a slider with equal limits
    // and start values. If one limit changes, the other must follow, or one control will clamp
    // what its partner sends.
    angleSpinBox = spin(mdp, "angleSpinBox", 0, 90, 5, 30);
    angleSlider = slider(mdp, "angleSlider", 0, 90, 30);
    md->addRow(tr("Angle:"), angleSpinBox);
    md->addRow(angleSlider);
    azimuthSpinBox = spin(mdp, "azimuthSpinBox", 0, 360, 5, 315);
    azimuthSlider = slider(mdp, "azimuthSlider", 0, 360, 315);
    md->addRow(tr("Azimuth:"), azimuthSpinBox);
    md->addRow(azimuthSlider);
    checkBModelWireframe = named(new QCheckBox(tr("Wireframe"), mdp), "checkBModelWireframe");
    md->addRow(checkBModelWireframe);
    tBoxOptions->setCurrentIndex(0);

    labelDisplayMode = named(new QLabel(tr("Point cloud display mode:"), contents), "labelDisplayMode");
    comboBDisplayMode = named(new QComboBox(contents), "comboBDisplayMode");
    // Works on a copy of the combo's font, so family and size stay as they were and just the
    // weight changes.
    QFont bold = comboBDisplayMode->font();
    bold.setBold(true);
    comboBDisplayMode->setFont(bold);
    // The order fixes the indexes: RGB 0, Elevation 1, Intensity 2, Classification 3, Mix 4. It
    // differs from the order of the tool box pages, so the two indexes are not interchangeable.
    // RGB becomes current as the first item of an empty combo.
    comboBDisplayMode->addItems({tr("RGB"), tr("Elevation"), tr("Intensity"), tr("Classification"), tr("Mix")});
    layout->addWidget(labelDisplayMode);
    layout->addWidget(comboBDisplayMode);
}
