/*
 * Publishes the user's display choices section by section: global, intensity, elevation, classes
 * and mix. A changed control runs its section's ..._forUpdate method, which reads the whole
 * section from the widgets and emits it for the listed views; all but classes also copy values
 * into appstate.config first. The populate slots go the other way: they raise m_GroupUpdate, set
 * several controls, lower it and call the same ..._forUpdate method once. Light, parallax and hair
 * cross skip the signals and call m_views directly, so they do nothing to the rendering while it
 * is null.
 */
#include "DisplayOptions/Dialogs/DisplayOptions.h"

#include "Common/INotifier.h"
#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "DisplayOptions/Dialogs/PaletteEditor.h"
#include "DisplayOptions/IDisplayViews.h"
#include "Settings/ViewerState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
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
QColor qcolor(const SRGBA& c)
{
    return QColor(c.r, c.g, c.b, c.a);
}
} // namespace

// The dialogs and notifier pointers are dereferenced in the initialiser list, so both must be set
// and must outlive the dock. An empty setsFile or paletteDir falls back to the user's own
// location.
DisplayOptions::DisplayOptions(const DisplayOptionsSetup& setup, QWidget* parent)
    : QDockWidget(tr("Display Options"), parent),
      m_views(setup.views),
      m_dialogs(*setup.dialogs),
      m_notifier(*setup.notifier),
      m_SettingsManager(setup.setsFile.isEmpty() ? cInitSettingsManager::defaultIniFileName() : setup.setsFile,
                        setup.paletteDir.isEmpty() ? appstate.getUserHomeConfDirPath() : setup.paletteDir,
                        *setup.notifier, this),
      m_PaletteManager(this),
      m_PaletteEditor(new paletteeditor(*setup.dialogs, this))
{
    setObjectName(QStringLiteral("DisplayOptions"));
    auto* contents = new QWidget(this);
    ui.setupUi(contents);
    setWidget(contents);
    m_saveModeMenuItem = tr("Save current settings");
    m_deleteModeMenuItem = tr("Delete current settings");

    ui.layout->setContentsMargins(0, 0, 0, 0);
    ui.layout->setSpacing(0);
    setContentsMargins(0, 0, 0, 0);

    // This runs before connectControls, so these values are not published and the paired sliders
    // do not follow yet.
    for (QSpinBox* mix : {ui.spinMixRgbValue, ui.spinBMixElevationValue, ui.spinBClassificationValue,
                          ui.spinBMixIntensityValue})
        mix->setValue(50);
    ui.hSliderModelDetail->setValue(50);
    // Cleared while textChanged is still unconnected, so no palette is looked up for an empty
    // name.
    ui.lEditElevationColorScheme->clear();
    ui.lEditClassesColorScheme->clear();

    // The list is hidden but still in use: getViewSectionUpdate rebuilds it and carries its check
    // marks over.
    ui.listViewport->hide();
    ui.labelDisplayMode->hide();
    ui.comboBDisplayMode->hide();
    ui.comboBGeneralSettingsSet->hide();
    lastSchemeDirectory = setup.paletteDir.isEmpty() ? appstate.getUserHomeConfDirPath() : setup.paletteDir;
    // A first view has to be listed before any set is applied, because activeViews() would
    // otherwise be empty and the sections would be published for no view.
    getViewSectionUpdate({{1, tr("View 1")}});

    // The mix spin boxes follow their sliders only through the links made in connectControls, so
    // the links come before the first sets are applied below.
    connectSets();
    connectControls();
    connectPalettes();

    // Every visible combo is filled and the first set of each section applied; nobody
    // outside listens yet, so this sets the controls, the palettes and the configuration.
    m_SettingsManager.getSettingsComboRequest();

    connect(ui.checkBShowHaircross, &QCheckBox::clicked, this, &DisplayOptions::on_checkBShowHaircross_clicked);
    minIntensColor = SRGBA(26, 26, 26, 255);
    maxIntensColor = SRGBA(196, 196, 196, 255);
    restyleColorButtons();
    connect(ui.minColorButton, &QPushButton::clicked, this, &DisplayOptions::on_minColorButton_clicked);
    connect(ui.maxColorButton, &QPushButton::clicked, this, &DisplayOptions::on_maxColorButton_clicked);
    connect(ui.hSliderGlobalCloudDetail, &QSlider::actionTriggered, this,
            &DisplayOptions::on_hSliderGlobalCloudDetail_actionTriggered);
    connect(ui.hSliderModelDetail, &QSlider::valueChanged, this, &DisplayOptions::on_hSliderModelDetail_valueChanged);
    // The spin boxes hold the starting values. Setting a slider from code while nobody drags it
    // emits no sliderMoved, so nothing comes back to the spin boxes.
    ui.angleSlider->setValue(ui.angleSpinBox->value());
    ui.azimuthSlider->setValue(ui.azimuthSpinBox->value());
    ui.comboBClassesSettingsSet->hide();
}

DisplayOptions::~DisplayOptions() = default;

void DisplayOptions::connectControls()
{
    connect(ui.tBoxOptions, &QToolBox::currentChanged, this, &DisplayOptions::cancelSaveModeStatus);
    connect(ui.angleSpinBox, &QSpinBox::valueChanged, this, &DisplayOptions::on_angleSpinBox_valueChanged);
    connect(ui.azimuthSpinBox, &QSpinBox::valueChanged, this, &DisplayOptions::on_azimuthSpinBox_valueChanged);
    // A dragged slider reaches the renderer through its spin box. The spin box slot then sets the
    // slider to the position it already has, which ends the round trip.
    connect(ui.angleSlider, &QSlider::sliderMoved, this, &DisplayOptions::on_angleSlider_sliderMoved);
    connect(ui.azimuthSlider, &QSlider::sliderMoved, this, &DisplayOptions::on_azimuthSlider_sliderMoved);
    connect(ui.hSliderParallax, &QSlider::sliderMoved, this, &DisplayOptions::on_hSliderParallax_sliderMoved);

    // Qt runs slots in the order they were connected: the map takes the new check state first,
    // then the sections are published.
    connect(ui.listViewport, &QListWidget::itemChanged, this, &DisplayOptions::updateListItemStatus);
    connect(ui.listViewport, &QListWidget::itemChanged, this, &DisplayOptions::recordListItemUpdate);

    // These are signal to signal links: the checked state is passed straight on as the argument,
    // without m_GroupUpdate or appstate.config taking part.
    connect(ui.checkBShowBoundingBox, &QCheckBox::toggled, this, &DisplayOptions::publishBBoxDisplayRequest);
    connect(ui.checkBShowCube, &QCheckBox::toggled, this, &DisplayOptions::publishCubeDisplayRequest);
    connect(ui.checkBShowAxes, &QCheckBox::toggled, this, &DisplayOptions::publishAxesDisplayRequest);
    connect(ui.checkBShowVexalBB, &QCheckBox::toggled, this, &DisplayOptions::publishVexalBBoxDisplayRequest);
    connect(ui.checkBModelWireframe, &QCheckBox::toggled, this, &DisplayOptions::publishModelWireframeDisplayRequest);

    // One slot serves the whole group because the section is published as a unit, whichever of its
    // controls moved.
    for (QSlider* s : {ui.hSliderGlobalCloudPointSize, ui.hSliderGlobalCloudBrightness, ui.hSliderGlobalCloudDetail})
        connect(s, &QSlider::valueChanged, this, &DisplayOptions::getGlobalSettingsRequest_forUpdate);
    for (QRadioButton* r : {ui.radioBGlobalFixed, ui.radioBGlobalAuto})
        connect(r, &QRadioButton::toggled, this, &DisplayOptions::getGlobalSettingsRequest_forUpdate);

    for (QDoubleSpinBox* s : {ui.spinBIntensityStart, ui.spinBIntensityRange})
        connect(s, &QDoubleSpinBox::valueChanged, this, &DisplayOptions::getIntensitySettingsRequest_forUpdate);
    for (QDoubleSpinBox* s : {ui.spinBElevationStart, ui.spinBElevationRange})
        connect(s, &QDoubleSpinBox::valueChanged, this, &DisplayOptions::getElevationSettingsRequest_forUpdate);
    connect(ui.checkBElevationSmoothColors, &QCheckBox::toggled, this,
            &DisplayOptions::getElevationSettingsRequest_forUpdate);
    // The buttons only raise a request; no range is worked out in this class.
    connect(ui.pButtonAutoScaleIntensity, &QPushButton::clicked, this, &DisplayOptions::requestIntensityAutoscale);
    connect(ui.pButtonAutoScaleElevation, &QPushButton::clicked, this, &DisplayOptions::requestElevationAutoscale);

    // A scheme file shown: the section first, then its palette.
    connect(ui.lEditElevationColorScheme, &QLineEdit::textChanged, this,
            &DisplayOptions::getElevationSettingsRequest_forUpdate);
    connect(ui.lEditElevationColorScheme, &QLineEdit::textChanged, this, &DisplayOptions::reloadElevationPalette);
    connect(ui.lEditClassesColorScheme, &QLineEdit::textChanged, this,
            &DisplayOptions::getClassesSettingsRequest_forUpdate);
    connect(ui.lEditClassesColorScheme, &QLineEdit::textChanged, this, &DisplayOptions::reloadClassificationPalette);

    // Each mix spin box and its slider follow each other; the slider publishes.
    const QList<QPair<QSlider*, QSpinBox*>> mix = {{ui.hSliderMixRGBValue, ui.spinMixRgbValue},
                                                   {ui.hSliderMixElevationValue, ui.spinBMixElevationValue},
                                                   {ui.hSliderMixClassificationValue, ui.spinBClassificationValue},
                                                   {ui.hSliderMixIntensityValue, ui.spinBMixIntensityValue}};
    // The loop ends because setting an unchanged value emits nothing. Typing 60 over 50 moves the
    // slider to 60, the slider sets the spin box to the 60 it already shows, and the section is
    // published once.
    for (const auto& [slider, spin] : mix) {
        connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(slider, &QSlider::valueChanged, this, &DisplayOptions::getMixSettingsRequest_forUpdate);
    }

    connect(ui.comboBDisplayMode, &QComboBox::currentTextChanged, this, &DisplayOptions::changeDisplayModeComboBox);
}

// --- section updates ---

void DisplayOptions::getGlobalSettingsRequest_forUpdate()
{
    // While a populate slot is filling the widgets, each setter would land here and send a mix of
    // old and new values. The slot publishes once when it has finished.
    if (m_GroupUpdate)
        return;
    // The configuration is written before the signal is emitted, so a directly connected listener
    // that reads it finds the new values.
    DisplayConfig& c = appstate.config;
    c.globalSet = ui.comboBGlobalSettingsSet->currentText();
    c.pointSize = ui.hSliderGlobalCloudPointSize->value();
    // The configuration keeps one mode, decided by the fixed button alone, while the signal
    // carries the state of both buttons.
    c.pointSizeMode = ui.radioBGlobalFixed->isChecked() ? cpFixedSize : cpAutoSize;
    c.cloudBrightness = ui.hSliderGlobalCloudBrightness->value();
    c.cloudDetail = ui.hSliderGlobalCloudDetail->value();
    emit publishGlobalSettingsSet_Update(activeViews(), ui.hSliderGlobalCloudPointSize->value(),
                                         ui.radioBGlobalFixed->isChecked(), ui.radioBGlobalAuto->isChecked(),
                                         ui.hSliderGlobalCloudBrightness->value(),
                                         double(ui.hSliderGlobalCloudDetail->value()));
}

void DisplayOptions::getIntensitySettingsRequest_forUpdate()
{
    if (m_GroupUpdate)
        return;
    DisplayConfig& c = appstate.config;
    c.intensitySet = ui.comboBIntensitySettingsSet->currentText();
    c.activeIntensityStart = ui.spinBIntensityStart->value();
    c.activeIntensityRange = ui.spinBIntensityRange->value();
    // The stored colours are made opaque, while the signal below carries the alpha as chosen. A
    // colour picked as (10, 20, 30, 128) is stored with alpha 255 and published with 128.
    c.activeIntensityStartColor = qcolor(SRGBA(minIntensColor.r, minIntensColor.g, minIntensColor.b, 255));
    c.activeIntensityEndColor = qcolor(SRGBA(maxIntensColor.r, maxIntensColor.g, maxIntensColor.b, 255));
    emit publishIntensitySettingsSet_Update(activeViews(), ui.spinBIntensityStart->value(),
                                            ui.spinBIntensityRange->value(), minIntensColor, maxIntensColor);
}

void DisplayOptions::getElevationSettingsRequest_forUpdate()
{
    if (m_GroupUpdate)
        return;
    // The smooth colours flag travels only in the signal and is not copied into the configuration
    // here.
    DisplayConfig& c = appstate.config;
    c.elevationSet = ui.comboBElevationSettingsSet->currentText();
    c.activeElevationStart = ui.spinBElevationStart->value();
    c.activeElevationRange = ui.spinBElevationRange->value();
    c.activeElevationSchemaFile = ui.lEditElevationColorScheme->text();
    emit publishElevationSettingsSet_Update(activeViews(), ui.lEditElevationColorScheme->text(),
                                            ui.checkBElevationSmoothColors->isChecked(),
                                            ui.spinBElevationStart->value(), ui.spinBElevationRange->value());
}

void DisplayOptions::getClassesSettingsRequest_forUpdate()
{
    if (m_GroupUpdate)
        return;
    // Unlike the other sections, this one writes nothing to appstate.config. Only the file name
    // goes out here, not the colours in it.
    emit publishClassesSettingsSet_Update(activeViews(), ui.lEditClassesColorScheme->text());
}

void DisplayOptions::getMixSettingsRequest_forUpdate()
{
    if (m_GroupUpdate)
        return;
    // The four weights are passed on as they stand and are not scaled to a common total: four
    // sliders at 50 are published as four times 50.
    DisplayConfig& c = appstate.config;
    c.mixRgbSlider = ui.hSliderMixRGBValue->value();
    c.mixIntensSlider = ui.hSliderMixIntensityValue->value();
    c.mixElevationSlider = ui.hSliderMixElevationValue->value();
    c.mixClassSlider = ui.hSliderMixClassificationValue->value();
    c.mixSet = ui.comboBMixSettingsSet->currentText();
    emit publishMixSettingsSet_Update(activeViews(), ui.hSliderMixRGBValue->value(),
                                      ui.hSliderMixIntensityValue->value(), ui.hSliderMixElevationValue->value(),
                                      ui.hSliderMixClassificationValue->value());
}

// --- populate slots ---

void DisplayOptions::selectSetInCombo(QComboBox* combo, const QString& name)
{
    // An unknown name gives index -1, which leaves the combo without a selection, and the section
    // update that follows then reads an empty set name.
    combo->setCurrentIndex(combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void DisplayOptions::populateGlobalSettingsWidgets(QString setName, qint32 pointSize, bool fixed, bool automatic,
                                                   qint32 brightness, double detail)
{
    // Raised before the first setter, so that the controls below change without publishing one by
    // one.
    m_GroupUpdate = true;
    selectSetInCombo(ui.comboBGlobalSettingsSet, setName);
    ui.hSliderGlobalCloudPointSize->setValue(pointSize);
    // In an exclusive pair, unchecking the checked button has no effect. With fixed false and
    // automatic true the first call is ignored and the second moves the choice, so the result is
    // still right.
    ui.radioBGlobalFixed->setChecked(fixed);
    ui.radioBGlobalAuto->setChecked(automatic);
    ui.hSliderGlobalCloudBrightness->setValue(brightness);
    // The slider holds whole numbers, so a detail of 42.9 becomes 42. The configuration takes the
    // value read back from the slider, which has also been kept within its range.
    ui.hSliderGlobalCloudDetail->setValue(int(detail));
    appstate.config.cloudDetail = ui.hSliderGlobalCloudDetail->value();
    // The flag has to be lowered before the call, or the update would return at once and the new
    // values would never be published.
    m_GroupUpdate = false;
    getGlobalSettingsRequest_forUpdate();
}

// The two range arguments are ignored: choosing a set changes the colours and leaves the start and
// range spin boxes alone. populateIntensitySettingsRangeWidgets is the slot that sets those.
void DisplayOptions::populateIntensitySettingsWidgets(QString setName, double, double, SRGBA minColor,
                                                      SRGBA maxColor)
{
    m_GroupUpdate = true;
    selectSetInCombo(ui.comboBIntensitySettingsSet, setName);
    minIntensColor = minColor;
    maxIntensColor = maxColor;
    restyleColorButtons();
    // This signal is not held back by m_GroupUpdate, so the two end colours go out ahead of the
    // section itself.
    emit publishIntensityMinMax_Update(minIntensColor, maxIntensColor);
    m_GroupUpdate = false;
    getIntensitySettingsRequest_forUpdate();
}

// Only the range changes. The update that follows still sends the present colours along with it
// and stores the set name now selected.
void DisplayOptions::populateIntensitySettingsRangeWidgets(double start, double range)
{
    m_GroupUpdate = true;
    ui.spinBIntensityStart->setValue(start);
    ui.spinBIntensityRange->setValue(range);
    m_GroupUpdate = false;
    getIntensitySettingsRequest_forUpdate();
}

// The scheme file and smooth flag are read from the widgets again, so a new range is published
// together with the scheme in use.
void DisplayOptions::populateElevationSettingsRangeWidgets(double start, double span)
{
    m_GroupUpdate = true;
    ui.spinBElevationStart->setValue(start);
    ui.spinBElevationRange->setValue(span);
    m_GroupUpdate = false;
    getElevationSettingsRequest_forUpdate();
}

// As with intensity, the start and span of the set are ignored, and the range on show stays.
void DisplayOptions::populateElevationSettingsWidgets(QString setName, QString schemeFile, bool smooth, double,
                                                      double)
{
    m_GroupUpdate = true;
    selectSetInCombo(ui.comboBElevationSettingsSet, setName);
    // A changed file reads and publishes its palette on its own, group update or not.
    ui.lEditElevationColorScheme->setText(schemeFile);
    // QLineEdit emits no textChanged for a text it already shows. This read covers that case, for
    // example a scheme file rewritten under the same name. When it gives no entry, nothing is
    // published from here.
    if (readPalette(schemeFile, ptElevation))
        publishPalette(ptElevation);
    ui.checkBElevationSmoothColors->setChecked(smooth);
    m_GroupUpdate = false;
    getElevationSettingsRequest_forUpdate();
}

void DisplayOptions::populateClassesSettingsWidgets(QString setName, QString schemeFile)
{
    m_GroupUpdate = true;
    selectSetInCombo(ui.comboBClassesSettingsSet, setName);
    ui.lEditClassesColorScheme->setText(schemeFile);
    // Read explicitly for the same reason as the elevation scheme: an unchanged file name does not
    // trigger the reload.
    if (readPalette(schemeFile, ptClassification))
        publishPalette(ptClassification);
    m_GroupUpdate = false;
    getClassesSettingsRequest_forUpdate();
}

void DisplayOptions::populateMixSettingsWidgets(QString setName, qint32 rgb, qint32 intensity, qint32 elevation,
                                                qint32 classification)
{
    m_GroupUpdate = true;
    selectSetInCombo(ui.comboBMixSettingsSet, setName);
    // Only the sliders are set, and their spin boxes follow through the links from
    // connectControls. The flag holds back publishing, not that link.
    ui.hSliderMixRGBValue->setValue(rgb);
    ui.hSliderMixIntensityValue->setValue(intensity);
    ui.hSliderMixElevationValue->setValue(elevation);
    ui.hSliderMixClassificationValue->setValue(classification);
    m_GroupUpdate = false;
    getMixSettingsRequest_forUpdate();
}

// --- views ---

void DisplayOptions::getViewSectionUpdate(QMap<int, QString> views)
{
    // An empty map is ignored and the last views stay listed. This also keeps firstKey() below
    // valid, as it needs at least one entry.
    if (views.isEmpty())
        return;
    // List items are matched to ids by their text, so names must be unique. Of two views with one
    // name, only the higher id could be found again.
    m_ViewIdToName_Map = views;
    m_ViewNameToId_Map.clear();
    m_ViewIdToEnable_Map.clear();
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        m_ViewNameToId_Map.insert(it.value(), it.key());
        m_ViewIdToEnable_Map.insert(it.key(), false);
    }
    int checked = 0;
    // Check marks are carried over by name before the list is cleared. An item whose view is gone
    // is skipped, and a view that is new starts unchecked.
    for (int i = 0; i < ui.listViewport->count(); ++i) {
        const QListWidgetItem* item = ui.listViewport->item(i);
        const auto id = m_ViewNameToId_Map.constFind(item->text());
        if (id == m_ViewNameToId_Map.cend())
            continue;
        const bool on = item->checkState() == Qt::Checked;
        m_ViewIdToEnable_Map[*id] = on;
        checked += on ? 1 : 0;
    }
    // At least one view stays checked. If only View 2 was checked and the new map holds views 1
    // and 3, no mark carries over and view 1, the lowest id, is checked.
    if (checked == 0)
        m_ViewIdToEnable_Map[m_ViewIdToEnable_Map.firstKey()] = true;
    // Keeps itemChanged quiet until the method returns, so a rebuild is not taken for a user's
    // tick and does not publish the sections.
    const QSignalBlocker quiet(ui.listViewport);
    ui.listViewport->clear();
    for (auto it = m_ViewIdToEnable_Map.cbegin(); it != m_ViewIdToEnable_Map.cend(); ++it) {
        // The list widget owns the item once it is added. Walking the map puts the rows in
        // ascending order of id.
        auto* item = new QListWidgetItem(m_ViewIdToName_Map.value(it.key()));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(it.value() ? Qt::Checked : Qt::Unchecked);
        ui.listViewport->addItem(item);
    }
}

void DisplayOptions::updateListItemStatus(QListWidgetItem* item)
{
    // The text must be a name from the last getViewSectionUpdate. An unknown one gives id 0, and
    // the line below would add that key to the map that activeViews() lists.
    const int id = m_ViewNameToId_Map.value(item->text(), 0);
    m_ViewIdToEnable_Map[id] = item->checkState() == Qt::Checked;
}

void DisplayOptions::recordListItemUpdate()
{
    // The view list goes out before the sections, which are then all sent again with the values
    // now on show.
    emit publishActiveViewsList(activeViews());
    getGlobalSettingsRequest_forUpdate();
    getIntensitySettingsRequest_forUpdate();
    getElevationSettingsRequest_forUpdate();
    getClassesSettingsRequest_forUpdate();
    getMixSettingsRequest_forUpdate();
}

// --- light, scene, point size, mode ---

void DisplayOptions::on_angleSpinBox_valueChanged(int value)
{
    // The slider is set before m_views is tested, so the two controls agree even while there are
    // no views.
    ui.angleSlider->setValue(value);
    if (m_views) {
        m_views->setLightAngle(double(value));
        m_views->requestFullRenderAllViews(false);
    }
}

void DisplayOptions::on_azimuthSpinBox_valueChanged(int value)
{
    ui.azimuthSlider->setValue(value);
    if (m_views) {
        m_views->setLightAzimuth(double(value));
        m_views->requestFullRenderAllViews(false);
    }
}

void DisplayOptions::on_angleSlider_sliderMoved(int position)
{
    ui.angleSpinBox->setValue(position);
}

void DisplayOptions::on_azimuthSlider_sliderMoved(int position)
{
    ui.azimuthSpinBox->setValue(position);
}

void DisplayOptions::on_hSliderParallax_sliderMoved(int position)
{
    if (!m_views)
        return;
    // The slider counts in tenths, so position 25 gives 2.5. A repaint is asked for here instead
    // of the full render that the light controls request.
    m_views->setStereoSeparation(double(position) / 10.0);
    m_views->repaint();
}

void DisplayOptions::on_hSliderGlobalCloudDetail_actionTriggered(int)
{
    // actionTriggered arrives before value() is updated, but sliderPosition() is already new. A
    // page step from 50 to 60 reads 60 here while value() would still give 50. The valueChanged
    // that follows publishes the section.
    appstate.config.cloudDetail = ui.hSliderGlobalCloudDetail->sliderPosition();
    if (m_views)
        m_views->requestFullRenderAllViews(false);
}

void DisplayOptions::on_hSliderModelDetail_valueChanged(int value)
{
    // Stored even without views, so the chosen detail is in the configuration when they are set
    // later.
    appstate.config.modelDetail = value;
    if (m_views)
        m_views->requestFullRenderAllViews(false);
}

void DisplayOptions::on_checkBShowHaircross_clicked()
{
    if (!m_views)
        return;
    m_views->setHaircrossEnabled(ui.checkBShowHaircross->isChecked());
    m_views->requestFullRenderAllViews(false);
}

// The cast back to qint32 restores the sign: 4294967295 is -1, so a size of 5 becomes 4. The
// slider's valueChanged then publishes the section as a drag would; at either end of the range the
// value does not change and nothing is sent.
void DisplayOptions::getExternalPointCloudSizeUpdate(quint32 step)
{
    // A signed step carried in the unsigned payload; the slider keeps 0 to 99.
    ui.hSliderGlobalCloudPointSize->setValue(ui.hSliderGlobalCloudPointSize->value() + qint32(step));
}

void DisplayOptions::changeDisplayModeComboBox(QString text)
{
    // The keys are untranslated and matched exactly, so the combo entries have to use these
    // spellings. Any other text, including an empty one, publishes nothing.
    static const QMap<QString, DisplayMode> modes = {{QStringLiteral("RGB"), dmRGB},
                                                     {QStringLiteral("Elevation"), dmHipsometric},
                                                     {QStringLiteral("Intensity"), dmIntensity},
                                                     {QStringLiteral("Classification"), dmClassification},
                                                     {QStringLiteral("Mix"), dmMix}};
    const auto mode = modes.constFind(text);
    if (mode != modes.cend())
        emit publishDisplayMode(activeViews(), *mode);
}

void DisplayOptions::publishInitTrajectoriesAndPPlacemarksValues()
{
    // Sends the mix and global values as they stand through separate _Init signals. It neither
    // checks m_GroupUpdate nor writes to appstate.config.
    emit publishMixSettingsSet_Init(activeViews(), ui.hSliderMixRGBValue->value(), ui.hSliderMixIntensityValue->value(),
                                    ui.hSliderMixElevationValue->value(), ui.hSliderMixClassificationValue->value());
    emit publishGlobalSettingsSet_Init(activeViews(), ui.hSliderGlobalCloudPointSize->value(),
                                       ui.radioBGlobalFixed->isChecked(), ui.radioBGlobalAuto->isChecked(),
                                       ui.hSliderGlobalCloudBrightness->value(),
                                       double(ui.hSliderGlobalCloudDetail->value()));
}

// --- intensity ramp colours ---

void DisplayOptions::restyleColorButtons()
{
    // Alpha is left out, so a half transparent colour still shows as a solid button. The first
    // default gives rgb(26,26,26).
    auto style = [](const SRGBA& c) {
        return QStringLiteral("* { background-color: rgb(%1,%2,%3) } ").arg(c.r).arg(c.g).arg(c.b);
    };
    ui.minColorButton->setStyleSheet(style(minIntensColor));
    ui.maxColorButton->setStyleSheet(style(maxIntensColor));
}

void DisplayOptions::on_minColorButton_clicked()
{
    const QColor chosen = m_dialogs.chooseColor(this, qcolor(minIntensColor), true);
    // An invalid colour means that none was chosen: the ramp, the button and the published values
    // stay as they were.
    if (!chosen.isValid())
        return;
    // QColor returns its channels as int from 0 to 255, so narrowing them to eight bits loses
    // nothing.
    minIntensColor = SRGBA(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()), std::uint8_t(chosen.blue()),
                           std::uint8_t(chosen.alpha()));
    restyleColorButtons();
    getIntensitySettingsRequest_forUpdate();
}

void DisplayOptions::on_maxColorButton_clicked()
{
    const QColor chosen = m_dialogs.chooseColor(this, qcolor(maxIntensColor), true);
    if (!chosen.isValid())
        return;
    maxIntensColor = SRGBA(std::uint8_t(chosen.red()), std::uint8_t(chosen.green()), std::uint8_t(chosen.blue()),
                           std::uint8_t(chosen.alpha()));
    // The buttons are restyled here because the section update only reads the two colours and does
    // not touch the widgets.
    restyleColorButtons();
    getIntensitySettingsRequest_forUpdate();
}
