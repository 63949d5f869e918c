/*
 * Fills a long settings form from a snapshot, `sett`, and on OK copies the controls back into it.
 * The constructor builds the form, connects it and then loads the values, in that order, because
 * the control pointers exist only after buildForm. OK and Cancel both end in done(), which reads
 * the controls only on acceptance and keeps the dialog open when they are refused. The browse
 * buttons change the texts on the form and, for the coordinate system, the code kept beside its
 * text; neither reaches the snapshot before OK. The thread count and the memory switch bypass the
 * snapshot and write straight to appstate.
 */
#include "DisplayOptions/Dialogs/SettingsDialog.h"

#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "Settings/ViewerState.h"
#include "Tools/CoordSysDialog/CoordSysDialog.h"
#include "Widgets/SpaceDoubleSpinBox.h"
#include "Widgets/SpaceSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// Returns the pointer it was given, so a widget can be created and named in one expression. The
// names matter at run time: the constructor finds the WMS page, the noise label and the noise line
// by them.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The range set here also limits values set from code: a number outside lo..hi is moved to the
// nearer end without any message.
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int step)
{
    auto* s = named(new SpaceSpinBox(parent), name);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    return s;
}

// Values set later are rounded to the given number of decimals as well as limited to the range.
// With one decimal, 1.26 is held and read back as 1.3.
QDoubleSpinBox* dspin(QWidget* parent, const char* name, double lo, double hi, double step, int decimals)
{
    auto* s = named(new SpaceDoubleSpinBox(parent), name);
    // Comes before the range because the spin box rounds its limits to the decimals in force when
    // they are set.
    s->setDecimals(decimals);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    return s;
}

QFrame* line(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    return f;
}

// A read-only path with its "..." button.
QWidget* pathRow(QWidget* parent, QLineEdit*& edit, const char* editName, QPushButton*& button, const char* buttonName,
                 const QString& buttonText)
{
    // The edit and the button are handed back through the reference parameters but belong to the
    // row, so they live as long as it does. The stretch of 1 gives spare width to the path, not to
    // the button.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    edit = named(new QLineEdit(row), editName);
    edit->setReadOnly(true);
    button = named(new QPushButton(buttonText, row), buttonName);
    h->addWidget(edit, 1);
    h->addWidget(button);
    return row;
}

} // namespace

SettingsDialog::SettingsDialog(IDisplayDialogs& dialogs, QWidget* parent) : QDialog(parent), m_dialogs(dialogs)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Nothing before this line may touch a control, since the member pointers are first assigned
    // in there.
    buildForm();
    cbMouseMoveInverted->hide();
    defaultEPSGCode = 0;

    // These are the limits buildForm gave the box, so a change of the allowed thread count has to
    // be made in both places.
    maxCacheThread->setRange(1, 10);
    maxCacheThread->setValue(appstate.maxConvertThreads);
    // Applied now, before the connection: building the dialog goes through no slot.
    changeThreadValue(appstate.maxConvertThreads);
    // From here on each step of the box resizes the thread pool at once, and Cancel does not bring
    // the earlier count back.
    connect(maxCacheThread, &QSpinBox::valueChanged, this, &SettingsDialog::changeThreadValue);
    // These slots have the on_object_signal form that Qt can connect by name, but nothing here
    // asks for that. Adding a connectSlotsByName call would make each of them run twice per click.
    connect(pbSelCache, &QPushButton::clicked, this, &SettingsDialog::on_pbSelCache_clicked);
    connect(pbSelCS, &QPushButton::clicked, this, &SettingsDialog::on_pbSelCS_clicked);
    connect(pbSelCache_3, &QPushButton::clicked, this, &SettingsDialog::on_pbSelCache_3_clicked);
    connect(pbSelLog, &QPushButton::clicked, this, &SettingsDialog::on_pbSelLog_clicked);
    // Must stand before DataToControls, which relies on this slot to carry the loaded switch into
    // appstate.
    connect(defaultRamCB, &QCheckBox::stateChanged, this, &SettingsDialog::on_defaultRamCB_stateChanged);

    DataToControls();

    // removeTab takes the page out of the tab bar but does not delete it, so its controls stay
    // valid for DataToControls and ControlsToData.
    tabWidget->removeTab(tabWidget->indexOf(tabWidget->findChild<QWidget*>(QStringLiteral("WMS"))));
    // Hides the remaining pages too. Their controls still carry their settings from the snapshot
    // and back.
    tabWidget->hide();
    spinNoisePtsBorder->hide();
    // The label and the separator line are locals of buildForm with no member pointer, so they are
    // looked up by object name. Renaming them there would leave them visible without any error.
    if (QWidget* label = findChild<QWidget*>(QStringLiteral("labelNoisePtsBorder")))
        label->hide();
    if (QWidget* l = findChild<QWidget*>(QStringLiteral("lineNoise")))
        l->hide();
}

// Creates every control and assigns every control pointer, but loads no settings. The visible rows
// go straight into the vertical layout; the controls of the hidden pages are put into tabWidget.
void SettingsDialog::buildForm()
{
    setWindowTitle(tr("Application settings"));
    resize(791, 548);
    setMinimumSize(640, 484);
    setMaximumSize(1111, 551);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QFormLayout;
    top->addRow(tr("Cache directory:"),
                pathRow(this, editCacheDir, "editCacheDir", pbSelCache, "pbSelCache", tr("&...")));
    editCacheDir->setPlaceholderText(tr("Choose directory with the ... button"));
    comboCache = named(new QComboBox(this), "comboCache");
    // The order is part of the stored setting, as the index itself is saved in cacheBehaviour: 0
    // leaves the cache, 1 asks, 2 clears it. Inserting an entry in the middle would change the
    // meaning of saved values.
    comboCache->addItems({tr("Leave cache unchanged"), tr("Ask if clear cache"), tr("Clear cache")});
    top->addRow(tr("Cache behaviour on e&xit application:"), comboCache);
    maxCacheThread = spin(this, "maxCacheThread", 1, 10, 1);
    top->addRow(tr("Max caching threads:"), maxCacheThread);
    cacheWarningGB = spin(this, "cacheWarningGB", 1, 256, 1);
    top->addRow(tr("Free disk space warning size [GB]:"), cacheWarningGB);
    layout->addLayout(top);
    layout->addWidget(line(this));
    defaultRamCB = named(new QCheckBox(tr("Default load clouds to RAM"), this), "defaultRamCB");
    cbIgnoreNoise = named(new QCheckBox(tr("Ignore noise class points while converting a point cloud file"), this),
                          "cbIgnoreNoise");
    cbAutoScaleElev =
        named(new QCheckBox(tr("Apply &autoscale after adding a point cloud file"), this), "cbAutoScaleElev");
    layout->addWidget(defaultRamCB);
    layout->addWidget(cbIgnoreNoise);
    layout->addWidget(cbAutoScaleElev);
    layout->addWidget(line(this));
    cbMouseWheelInverted =
        named(new QCheckBox(tr("Invert mouse wheel zoom direction"), this), "cbMouseWheelInverted");
    layout->addWidget(cbMouseWheelInverted);
    layout->addWidget(line(this));
    auto* camera = new QFormLayout;
    spinBoxCameraAngle = spin(this, "spinBoxCameraAngle", 10, 170, 1);
    camera->addRow(tr("&Camera angle [degrees]:"), spinBoxCameraAngle);
    layout->addLayout(camera);
    layout->addWidget(line(this));
    cbUseDefaultCS = named(new QCheckBox(tr("&Use default coordinate system"), this), "cbUseDefaultCS");
    layout->addWidget(cbUseDefaultCS);
    layout->addWidget(pathRow(this, editDefaultCS, "editDefaultCS", pbSelCS, "pbSelCS", tr("&...")));
    layout->addWidget(line(this));
    cbUseLog = named(new QCheckBox(tr("&Activate application log"), this), "cbUseLog");
    layout->addWidget(cbUseLog);
    layout->addWidget(pathRow(this, editLogFileName, "editLogFileName", pbSelLog, "pbSelLog", tr("&...")));
    layout->addWidget(named(line(this), "lineNoise"));
    auto* noise = new QFormLayout;
    spinNoisePtsBorder = spin(this, "spinNoisePtsBorder", 0, 10000, 10);
    auto* noiseLabel = named(new QLabel(tr("Minimal num&ber of points with value:"), this), "labelNoisePtsBorder");
    // addRow makes the buddy link itself when it gets a text, but not when it gets a ready label.
    // Without this line the label's shortcut letter would not move the focus to the box.
    noiseLabel->setBuddy(spinNoisePtsBorder);
    noise->addRow(noiseLabel, spinNoisePtsBorder);
    layout->addLayout(noise);

    tabWidget = named(new QTabWidget(this), "tabWidget");
    tabWidget->addTab(named(new QWidget(tabWidget), "General"), tr("General"));
    auto* viewer = named(new QWidget(tabWidget), "Viewer");
    auto* v = new QFormLayout(viewer);
    v->addRow(new QLabel(tr("Perspective view"), viewer));
    cbMouseMoveInverted = named(new QCheckBox(tr("Invert mouse move rotate direction"), viewer), "cbMouseMoveInverted");
    // A disabled box can still be set from code, so the stored value passes through it unchanged.
    cbMouseMoveInverted->setEnabled(false);
    v->addRow(cbMouseMoveInverted);
    v->addRow(new QLabel(tr("Elevation/Intensity color palette spanning"), viewer));
    cdDrawIntensityBeyondAutoScale = named(
        new QCheckBox(tr("&Draw points beyond active autoscale in Intensity mode"), viewer), "cdDrawIntensityBeyondAutoScale");
    v->addRow(cdDrawIntensityBeyondAutoScale);
    spinNoiseInterval = spin(viewer, "spinNoiseInterval", 1, 500, 1);
    v->addRow(tr("&Number of analyzing intervals:"), spinNoiseInterval);
    spinNoisePercent = dspin(viewer, "spinNoisePercent", 0.0, 10.0, 0.1, 1);
    v->addRow(tr("&Minimal percent of points:"), spinNoisePercent);
    tabWidget->addTab(viewer, tr("Viewer"));
    auto* wms = named(new QWidget(tabWidget), "WMS");
    auto* w = new QFormLayout(wms);
    w->addRow(new QLabel(tr("Scale limits (meter per pixel)"), wms));
    // The unit is metres per pixel, so the closest zoom has the small number, from 0.01, and the
    // widest has the large one, up to 1000.
    dblSpinWMS_ScaleMax = dspin(wms, "dblSpinWMS_ScaleMax", 0.01, 99.99, 0.01, 2);
    w->addRow(tr("M&aximum zoom:"), dblSpinWMS_ScaleMax);
    dblSpinWMS_ScaleMin = dspin(wms, "dblSpinWMS_ScaleMin", 10.0, 1000.0, 1.0, 2);
    w->addRow(tr("Mi&nimum zoom:"), dblSpinWMS_ScaleMin);
    w->addRow(new QLabel(tr("Cache settings"), wms));
    w->addRow(tr("WMS cache directory:"),
              pathRow(wms, editWMSCacheDir, "editWMSCacheDir", pbSelCache_3, "pbSelCache_3", tr("&3..")));
    editWMSCacheDir->setPlaceholderText(tr("Choose directory with the ... button"));
    spinWMSCacheDays = spin(wms, "spinWMSCacheDays", 1, 90, 1);
    w->addRow(tr("Max &days in cache:"), spinWMSCacheDays);
    spinWMSCacheSize = spin(wms, "spinWMSCacheSize", 10, 2048, 10);
    w->addRow(tr("Max cache &size (MB):"), spinWMSCacheSize);
    tabWidget->addTab(wms, tr("WMS"));
    auto* mms = named(new QWidget(tabWidget), "MMS");
    auto* m = new QFormLayout(mms);
    m->addRow(new QLabel(tr("Mission tree settings "), mms));
    spinMissionTreeTimeStep = spin(mms, "spinMissionTreeTimeStep", 1, 99, 1);
    m->addRow(tr("Trajectory time &step [seconds]:"), spinMissionTreeTimeStep);
    spinMissionTreeXYStep = dspin(mms, "spinMissionTreeXYStep", 0.1, 99.99, 0.1, 2);
    m->addRow(tr("Trajectory X&Y step [meters]:"), spinMissionTreeXYStep);
    checkBoxOpenImage = named(
        new QCheckBox(tr("Open synchronized images and car position while playing video"), mms), "checkBoxOpenImage");
    m->addRow(checkBoxOpenImage);
    tabWidget->addTab(mms, tr("MMS"));
    layout->addWidget(tabWidget);
    layout->addStretch(1);

    auto* buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "buttonBox");
    // accept and reject both call the virtual done(), and that is how the override below gets to
    // check the values before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Copies the snapshot into the controls, which limit what they take. A maxCacheMB of 4096, for
// example, shows as 2048, and OK then writes 2048 back. It runs once, from the constructor, so
// later changes to `sett` do not show in the form.
void SettingsDialog::DataToControls()
{
    editCacheDir->setText(sett.app_cache_dir);
    editWMSCacheDir->setText(sett.wms_cache_dir);
    editLogFileName->setText(sett.logFileName);
    comboCache->setCurrentIndex(sett.cacheBehaviour);
    cacheWarningGB->setValue(sett.lowDiskSpaceGB);
    spinNoisePtsBorder->setValue(sett.pointNoiseCounter);
    spinNoiseInterval->setValue(sett.rangeDivider);
    spinNoisePercent->setValue(sett.minPtsPercentNoise);
    dblSpinWMS_ScaleMax->setValue(sett.maxWMSPixelSize);
    dblSpinWMS_ScaleMin->setValue(sett.minWMSPixelSize);
    spinWMSCacheDays->setValue(sett.maxDaysInCache);
    spinWMSCacheSize->setValue(sett.maxCacheMB);
    spinMissionTreeTimeStep->setValue(sett.missionTreeTimeStep);
    spinMissionTreeXYStep->setValue(sett.missionTreeXYStep);
    spinBoxCameraAngle->setValue(sett.cameraAngle);
    cbIgnoreNoise->setChecked(sett.removeNoise);
    cbAutoScaleElev->setChecked(sett.autoscaleElevation);
    cbMouseWheelInverted->setChecked(sett.mouseWheelInverted);
    cbMouseMoveInverted->setChecked(sett.mouseMoveInverted);
    cdDrawIntensityBeyondAutoScale->setChecked(sett.drawIntensityBeyondAutoScale);
    checkBoxOpenImage->setChecked(sett.openImagesWithVideo);
    cbUseLog->setChecked(sett.useLog);
    cbUseDefaultCS->setChecked(sett.useDefaultCS);
    // A code of 0 stands for no system chosen. With the switch off the code is set to 0 and no
    // description is shown, even if the snapshot still carries a code.
    if (sett.useDefaultCS) {
        defaultEPSGCode = sett.defaultEPSGCode;
        editDefaultCS->setText(appstate.coordInfo.GetDescription(defaultEPSGCode));
    } else {
        defaultEPSGCode = 0;
    }
    // Last, through its slot: a changed state writes the same value back at once.
    defaultRamCB->setChecked(sett.defaultRamCache);
}

// Writes the whole snapshot first and checks afterwards, so after a false result `sett` already
// holds the refused values. The next OK writes all of them again.
bool SettingsDialog::ControlsToData()
{
    sett.app_cache_dir = editCacheDir->text();
    sett.wms_cache_dir = editWMSCacheDir->text();
    sett.logFileName = editLogFileName->text();
    sett.cacheBehaviour = comboCache->currentIndex();
    sett.lowDiskSpaceGB = cacheWarningGB->value();
    sett.pointNoiseCounter = spinNoisePtsBorder->value();
    sett.rangeDivider = spinNoiseInterval->value();
    sett.minPtsPercentNoise = spinNoisePercent->value();
    sett.maxWMSPixelSize = dblSpinWMS_ScaleMax->value();
    sett.minWMSPixelSize = dblSpinWMS_ScaleMin->value();
    sett.maxDaysInCache = spinWMSCacheDays->value();
    sett.maxCacheMB = spinWMSCacheSize->value();
    sett.missionTreeTimeStep = spinMissionTreeTimeStep->value();
    sett.missionTreeXYStep = spinMissionTreeXYStep->value();
    sett.cameraAngle = spinBoxCameraAngle->value();
    sett.removeNoise = cbIgnoreNoise->isChecked();
    sett.autoscaleElevation = cbAutoScaleElev->isChecked();
    sett.mouseWheelInverted = cbMouseWheelInverted->isChecked();
    sett.mouseMoveInverted = cbMouseMoveInverted->isChecked();
    sett.drawIntensityBeyondAutoScale = cdDrawIntensityBeyondAutoScale->isChecked();
    sett.openImagesWithVideo = checkBoxOpenImage->isChecked();
    sett.useLog = cbUseLog->isChecked();
    sett.defaultRamCache = defaultRamCB->isChecked();
    sett.useDefaultCS = cbUseDefaultCS->isChecked();
    // With the switch off, the code already in the snapshot is left alone and not replaced by 0.
    if (sett.useDefaultCS)
        sett.defaultEPSGCode = defaultEPSGCode;
    // Reached when the user ticks the box without having picked a system: the code is still 0, the
    // warning appears and OK is refused.
    if (sett.useDefaultCS && defaultEPSGCode == 0) {
        m_dialogs.message(this, MessageKind::Warning, tr("Warning"), tr("Default coordinate system is not selected."));
        return false;
    }
    return true;
}

// OK, Cancel and Escape all arrive here. On rejection the first test fails, so the controls are
// not read and the snapshot is left alone. Returning without calling the base class keeps the
// dialog open, and a running exec() goes on.
void SettingsDialog::done(int r)
{
    if (r == QDialog::Accepted && !ControlsToData())
        return;
    QDialog::done(r);
}

// The limit is set on the process-wide pool, so it affects everything that runs on the global
// instance, not only conversions. Lowering it does not stop work that is already running.
void SettingsDialog::changeThreadValue(int countThread)
{
    QThreadPool::globalInstance()->setMaxThreadCount(countThread);
    appstate.maxConvertThreads = countThread;
}

// Runs for the user's click and also while the form is loading, but only if the state changes. A
// fresh box is unticked, so loading a false value does not call it.
void SettingsDialog::on_defaultRamCB_stateChanged(int)
{
    appstate.defaultCloudsRamCache = defaultRamCB->isChecked();
}

// The chooser starts in the folder now in use by the application, not in the one shown in the
// field. The field changes only after a folder was picked and, if it holds anything, confirmed.
void SettingsDialog::on_pbSelCache_clicked()
{
    const QString dir = m_dialogs.chooseDirectory(this, tr("Select cache directory"), appstate.app_cache_dir);
    if (dir.isEmpty())
        return;
    // Hidden and system entries are counted, so a folder with nothing but a hidden file is not
    // taken for empty. Without NoDotAndDotDot the entries "." and ".." would make every folder
    // look used.
    const bool empty = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                           .isEmpty();
    // The question is asked only for a folder with contents, as the first operand already decides
    // for an empty one. Picking the present cache folder again asks too once it holds files.
    if (empty
        || m_dialogs.askYesNo(this, windowTitle(),
                              tr("Selected directory is not empty!\nSelecting it as a cache destination can destroy "
                                 "existing data!\nDo you want to select it as a cache directory?")))
        editCacheDir->setText(dir);
}

// Takes any folder without asking about its contents, unlike the main cache folder.
void SettingsDialog::on_pbSelCache_3_clicked()
{
    const QString dir = m_dialogs.chooseDirectory(this, tr("Select WMS cache directory"), appstate.wms_cache_dir);
    if (!dir.isEmpty())
        editWMSCacheDir->setText(dir);
}

// Only the name is taken here; it goes into the snapshot on OK. A cancelled chooser gives an empty
// name and leaves the field as it was.
void SettingsDialog::on_pbSelLog_clicked()
{
    const QString file = m_dialogs.saveFile(this, tr("Select Log File"), appstate.getUserHomeDirPath(), QString(),
                                            QString());
    if (!file.isEmpty())
        editLogFileName->setText(file);
}

void SettingsDialog::on_pbSelCS_clicked()
{
    coordSysDialog chooser(appstate.coordInfo, this);
    chooser.filterCS();
    if (m_dialogs.exec(chooser) != QDialog::Accepted)
        return;
    // The code and its text have to change together, since only the code is stored and the text is
    // looked up from it on the next opening.
    defaultEPSGCode = chooser.selectedEPSG;
    editDefaultCS->setText(chooser.selectedName);
    // Ticked for the user because ControlsToData stores the code only while the box is on.
    // Unticking it later keeps the code in the dialog, so ticking it again needs no new choice.
    cbUseDefaultCS->setChecked(true);
}
