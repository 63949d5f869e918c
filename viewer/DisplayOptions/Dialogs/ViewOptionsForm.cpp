/*
 * Builds the widget tree of the dialog from top to bottom and leaves pointers to the controls the
 * dialog works with in the form's members. The small helpers create one control or section each,
 * give it its object name and limits, and hand it back or fill the caller's member by reference.
 * Every widget gets a Qt parent, so the dialog's tree owns it and the form's pointers are valid
 * only while that dialog lives. Nothing is connected and no configuration is read here; apart from
 * the fixed choice lists, the controls hold start values until the dialog fills them.
 */
#include "DisplayOptions/Dialogs/ViewOptionsForm.h"

#include "DisplayOptions/ViewOptionsStartup.h"
#include "Widgets/SpaceDoubleSpinBox.h"
#include "Widgets/SpaceSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The form is a plain struct without QObject's tr(), so this stands in for it. The context string
// must stay the dialog's class name, or translations filed under that name are no longer found.
QString tr(const char* text)
{
    return QCoreApplication::translate("ViewOptionsDialog", text);
}

// Returns the pointer in its own type, so a control can be created, named and stored in one
// expression. The dialog has slots such as on_autoScaleElevationButton_clicked, the pattern Qt
// uses to match slots to object names, so a renamed control needs its slot renamed too.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QDoubleSpinBox* doubleSpin(QWidget* parent, const char* name, double lo, double hi, int decimals, double step = 1.0)
{
    auto* s = named(new SpaceDoubleSpinBox(parent), name);
    s->setDecimals(decimals);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    return s;
}

QSpinBox* sizeSpin(QWidget* parent, const char* name)
{
    auto* s = named(new SpaceSpinBox(parent), name);
    // Both ends are allowed. Stepping up from 1 gives 6, 11 and so on to 246, then stops at 250;
    // values in between can be typed.
    s->setRange(1, 250);
    s->setSingleStep(5);
    return s;
}

QSlider* slider(QWidget* parent, const char* name, int hi)
{
    auto* s = named(new QSlider(Qt::Horizontal, parent), name);
    // `hi` is itself a position: 99 gives 100 positions, 100 gives 101.
    s->setRange(0, hi);
    return s;
}

// A page of the scheme tabs with a form layout.
QFormLayout* schemePage(QTabWidget* tabs, QWidget*& page, const char* name, const QString& title)
{
    // `page` is the caller's member, set before the return, so the caller can use it at once as
    // parent of the page's controls. The order of calls fixes the tab order.
    page = named(new QWidget(tabs), name);
    tabs->addTab(page, title);
    return new QFormLayout(page);
}

// A section of the sizes of footprints or markers: mode, pixels and metres.
void sizeSection(QFormLayout* f, QWidget* parent, QComboBox*& mode, const char* modeName, QLabel*& pixelsLabel,
                 const char* pixelsLabelName, QSpinBox*& pixels, const char* pixelsName, QLabel*& metersLabel,
                 const char* metersLabelName, QDoubleSpinBox*& meters, const char* metersName)
{
    mode = named(new QComboBox(parent), modeName);
    // Index 0 is pixels and index 1 metres; code that reads the index depends on this order. Both
    // size rows are built whichever is chosen.
    mode->addItems({tr("Pixels"), tr("Meters")});
    f->addRow(tr("Display mode:"), mode);
    pixelsLabel = named(new QLabel(tr("Pixels:"), parent), pixelsLabelName);
    pixels = sizeSpin(parent, pixelsName);
    f->addRow(pixelsLabel, pixels);
    metersLabel = named(new QLabel(tr("Meters:"), parent), metersLabelName);
    meters = doubleSpin(parent, metersName, 0.01, 99.99, 2, 0.1);
    f->addRow(metersLabel, meters);
}

} // namespace

// Must run before any member is used, as they are null until then, and once per dialog: a widget
// takes only one top-level layout.
void ViewOptionsForm::setupUi(QWidget* dialog)
{
    auto* layout = new QVBoxLayout(dialog);
    auto* top = new QFormLayout;
    cbActiveDisplayMode = named(new QComboBox(dialog), "cbActiveDisplayMode");
    // Filling an empty combo box selects entry 0. That signal reaches nobody, since the box was
    // created just above and has no connections yet.
    cbActiveDisplayMode->addItems(ViewOptionsStartup::displayModes());
    top->addRow(tr("Active display mode:"), cbActiveDisplayMode);
    layout->addLayout(top);

    tabWidget = named(new QTabWidget(dialog), "tabWidget");
    QFormLayout* e = schemePage(tabWidget, tabElev, "tabElev", tr("Elevation"));
    ElevationScheme = named(new QComboBox(tabElev), "ElevationScheme");
    ElevationScheme->addItems(ViewOptionsStartup::elevationSchemes());
    e->addRow(tr("ActiveColorScheme:"), ElevationScheme);
    ElevationStart = doubleSpin(tabElev, "ElevationStart", -10000000.0, 10000000.0, 3);
    e->addRow(tr("Start:"), ElevationStart);
    // The lower limit keeps the range above zero: a stored 0 or negative value comes back from
    // this control as 0.001.
    ElevationRange = doubleSpin(tabElev, "ElevationRange", 0.001, 10000000.0, 3);
    e->addRow(tr("Depth/Range:"), ElevationRange);
    cbSmoothElevation = named(new QCheckBox(tr("Smooth colors"), tabElev), "cbSmoothElevation");
    e->addRow(cbSmoothElevation);
    autoScaleElevationButton = named(new QPushButton(tr("Auto scale"), tabElev), "autoScaleElevationButton");
    e->addRow(autoScaleElevationButton);

    QFormLayout* i = schemePage(tabWidget, tabIntens, "tabIntens", tr("Intensity"));
    IntensityScheme = named(new QComboBox(tabIntens), "IntensityScheme");
    IntensityScheme->addItems(ViewOptionsStartup::intensitySchemes());
    i->addRow(tr("ActiveColorScheme:"), IntensityScheme);
    intensityStart = doubleSpin(tabIntens, "intensityStart", -10000000.0, 10000000.0, 3);
    i->addRow(tr("Start:"), intensityStart);
    intensityRange = doubleSpin(tabIntens, "intensityRange", 0.001, 10000000.0, 3);
    i->addRow(tr("Range:"), intensityRange);
    cbSmoothInten = named(new QCheckBox(tr("Smooth colors"), tabIntens), "cbSmoothInten");
    i->addRow(cbSmoothInten);
    autoScaleIntensityButton = named(new QPushButton(tr("Auto scale"), tabIntens), "autoScaleIntensityButton");
    i->addRow(autoScaleIntensityButton);

    tabClass = named(new QWidget(tabWidget), "tabClass");
    tabWidget->addTab(tabClass, tr("Classification"));
    auto* c = new QVBoxLayout(tabClass);
    // Starts without rows. Code addressing cells by number relies on the column order: 0 name, 1
    // class number, 2 colour, 3 visible.
    tableClassColors = named(new QTableWidget(0, 4, tabClass), "tableClassColors");
    tableClassColors->setHorizontalHeaderLabels({tr("Name"), tr("Class No"), tr("Color"), tr("Visible")});
    tableClassColors->verticalHeader()->hide();
    // Makes the table emit customContextMenuRequested rather than handle the menu itself. The
    // point it sends is in viewport coordinates and must be mapped before a menu opens there.
    tableClassColors->setContextMenuPolicy(Qt::CustomContextMenu);
    c->addWidget(tableClassColors, 1);
    auto* schemeButtons = new QHBoxLayout;
    loadClassColorScheme = named(new QPushButton(tr("LoadColorScheme"), tabClass), "loadClassColorScheme");
    saveClassColorScheme = named(new QPushButton(tr("SaveColorScheme"), tabClass), "saveClassColorScheme");
    schemeButtons->addWidget(loadClassColorScheme);
    schemeButtons->addWidget(saveClassColorScheme);
    c->addLayout(schemeButtons);
    layout->addWidget(tabWidget, 1);

    auto* points = new QFormLayout;
    points->addRow(new QLabel(tr(">Point cloud display"), dialog));
    suwak = slider(dialog, "suwak", 99);
    points->addRow(tr("Cloud point size:"), suwak);
    radioFixed = named(new QRadioButton(tr("Fixed"), dialog), "radioFixed");
    // Radio buttons with the same parent exclude each other, so checking one clears the other. A
    // further radio button placed directly on the dialog would join this pair.
    radioFixed->setChecked(true);
    radioAuto = named(new QRadioButton(tr("Automatic (zoom dependent)"), dialog), "radioAuto");
    points->addRow(radioFixed);
    points->addRow(radioAuto);
    checkUseInCrossProfile =
        named(new QCheckBox(tr("Use points size in cross profile window"), dialog), "checkUseInCrossProfile");
    points->addRow(checkUseInCrossProfile);
    brightSlider = slider(dialog, "brightSlider", 100);
    points->addRow(tr("Cloud point brightness:"), brightSlider);
    layout->addLayout(points);

    auto* trajectory = new QGroupBox(tr("Trajectory"), dialog);
    auto* t = new QFormLayout(trajectory);
    pbColorTrajectory = named(new QPushButton(trajectory), "pbColorTrajectory");
    t->addRow(tr("Line color:"), pbColorTrajectory);
    layout->addWidget(trajectory);

    auto* footprint = new QGroupBox(tr("Image camera direction"), dialog);
    auto* f = new QFormLayout(footprint);
    pbColorFootprint = named(new QPushButton(footprint), "pbColorFootprint");
    f->addRow(tr("Line color:"), pbColorFootprint);
    // `comboBox` is the size mode of the footprint and `comboBox_2` below that of the marker; the
    // dialog's on_comboBox slots carry these names.
    sizeSection(f, footprint, comboBox, "comboBox", label_FootprintPixels, "label_FootprintPixels",
                spinBoxFootprintPixels, "spinBoxFootprintPixels", label_FootprintMeters, "label_FootprintMeters",
                doubleSpinBoxFootprintMeters, "doubleSpinBoxFootprintMeters");
    layout->addWidget(footprint);

    auto* marker = new QGroupBox(tr("Marker"), dialog);
    auto* m = new QFormLayout(marker);
    sizeSection(m, marker, comboBox_2, "comboBox_2", label_MarkerPixels, "label_MarkerPixels", spinBoxMarkerPixels,
                "spinBoxMarkerPixels", label_MarkerMeters, "label_MarkerMeters", doubleSpinBoxMarkerMeters,
                "doubleSpinBoxMarkerMeters");
    // The label is a member, unlike labels addRow makes from a string, so it can be shown or
    // hidden together with its button.
    labelMarkerSymbol = named(new QLabel(tr("Marker symbol:"), marker), "labelMarkerSymbol");
    pbMarkerSymbol = named(new QPushButton(marker), "pbMarkerSymbol");
    m->addRow(labelMarkerSymbol, pbMarkerSymbol);
    labelOriginSymbol = named(new QLabel(tr("Center symbol:"), marker), "labelOriginSymbol");
    pbOriginSymbol = named(new QPushButton(marker), "pbOriginSymbol");
    m->addRow(labelOriginSymbol, pbOriginSymbol);
    layout->addWidget(marker);

    // Ok and Cancel raise accepted and rejected. Apply raises neither, so it has to be handled
    // through its own button or the box's clicked signal.
    buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                           Qt::Horizontal, dialog),
                      "buttonBox");
    layout->addWidget(buttonBox);
}
