// The display docks: the "Display Options" dock and the "Display mode" dock, their wiring
// to the display settings, the project panel, the views and the window, and the stored
// display values handed to them after a configuration or project is loaded.
#include "Main/MainWindow.h"

#include "Common/LocalPath.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowWholeModel.h"

#include "DisplayOptions/Dialogs/DisplayModeDock.h"
#include "DisplayOptions/Dialogs/DisplayOptions.h"
#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "DisplayOptions/Dialogs/SettingsDialogFactory.h"
#include "DisplayOptions/RendererDisplayViews.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"
#include "Views/Window/ViewWindow.h"

#include <QFileInfo>

namespace {
// Uses the given fallback when the colour was never set. The source's alpha is dropped: (10, 20,
// 30, 40) becomes (10, 20, 30, 255).
SRGBA srgba(const QColor& c, const SRGBA& invalid)
{
    return c.isValid() ? SRGBA(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()), 255) : invalid;
}
} // namespace

// Builds both docks, wires them and then shows the stored values, in that order. The view window
// with its renderer and the project panel must exist already, since connectDisplayDocks connects
// to them. Placing the docks is left to createDocks.
void MainWindow::createDisplayDocks(const MainWindowSetup& setup)
{
    // The window makes its own dialogs only when the setup brings none; ones from the setup stay
    // with their owner and must outlive the docks that are handed a pointer to them.
    if (!setup.displayDialogs)
        m_ownDisplayDialogs = std::make_unique<DisplayDialogs>();
    IDisplayDialogs& displayDialogs = setup.displayDialogs ? *setup.displayDialogs : *m_ownDisplayDialogs;
    m_displayDialogs = &displayDialogs;
    m_displayViews = std::make_unique<RendererDisplayViews>(*getRendererPtr());
    // What the last session or the loaded configuration holds, before the dock applies the
    // first set of each section to the configuration.
    DisplayConfig stored = appstate.config;
    {
        // A copy leaves out the set names, mix weights, elevation scheme and ramp colours.
        const DisplayConfig& c = appstate.config;
        // Whatever the copy drops has to be listed here by hand. A field missing from this list
        // would reach populateDisplayOptions without its stored value, and the dock would then
        // write that back over the user's setting.
        stored.globalSet = c.globalSet;
        stored.intensitySet = c.intensitySet;
        stored.elevationSet = c.elevationSet;
        stored.mixSet = c.mixSet;
        stored.mixRgbSlider = c.mixRgbSlider;
        stored.mixIntensSlider = c.mixIntensSlider;
        stored.mixElevationSlider = c.mixElevationSlider;
        stored.mixClassSlider = c.mixClassSlider;
        stored.activeElevationSchemaFile = c.activeElevationSchemaFile;
        stored.activeIntensityStartColor = c.activeIntensityStartColor;
        stored.activeIntensityEndColor = c.activeIntensityEndColor;
    }
    DisplayOptionsSetup options;
    options.views = m_displayViews.get();
    options.dialogs = &displayDialogs;
    options.notifier = this;
    options.setsFile = setup.displaySetsFile;
    // The snapshot above has to be complete at this point, because creating the dock can already
    // change appstate.config.
    displayOptionsDock = new DisplayOptions(options, this);
    // Two pointers to one object: displayOptionsDock gives access to the dock's own methods, and
    // displayOptions serves where a plain dock is wanted, as in dock(). The mode dock below is
    // held in the same two ways.
    displayOptions = displayOptionsDock;
    displayModeEditor = new DisplayModeDock(*m_displayViews, displayDialogs, this);
    displayModeDock = displayModeEditor;
    m_wholeModel = std::make_unique<WindowWholeModel>(this);
    // The dock gets a bare pointer while m_wholeModel keeps the ownership.
    // MainWindow::setWholeModelLoader can put another loader in its place later.
    displayModeEditor->setWholeModelLoader(m_wholeModel.get());
    // These callbacks capture the window, so the factory that takes them over must not outlive it;
    // the window holds that factory itself.
    PointCloudOptionsHost host;
    host.redrawViews = [this] { ViewWindowRedraw(false); };
    host.redrawCrossProfile = [this] { CrossProfileRedraw(); };
    host.destroyed = [this] { clearPCOPointer(); };
    m_settingsDialogs = std::make_unique<SettingsDialogFactory>(displayDialogs, std::move(host));
    // A factory supplied earlier through the window's parts keeps its place, and the one just made
    // is then not used as the part.
    if (!m_parts.settingsDialogs)
        m_parts.settingsDialogs = m_settingsDialogs.get();
    // Wired before any value is published or shown. A signal sent earlier would have no receiver,
    // and the settings would miss the first values.
    connectDisplayDocks();
    displayOptionsDock->publishInitTrajectoriesAndPPlacemarksValues();
    // The presence of the configuration file, not its content, decides between the stored values
    // and the first sets.
    if (LocalPath::exists(appstate.config_file)) {
        populateDisplayOptions(stored);
    } else {
        // No settings yet: the views take the first sets, with the default ranges.
        displayOptionsDock->populateIntensitySettingsRangeWidgets(stored.activeIntensityStart,
                                                                  stored.activeIntensityRange);
        displayOptionsDock->populateElevationSettingsRangeWidgets(stored.activeElevationStart,
                                                                  stored.activeElevationRange);
        displayOptionsDock->recordListItemUpdate();
    }
}

// Most traffic runs from the options dock to the display settings, with the point size coming back
// the other way. It also links the dock to the project panel, the window and the view window, and
// keeps the mode dock informed of new views and class sets. Connecting twice would deliver each
// update twice.
void MainWindow::connectDisplayDocks()
{
    DisplayOptions* d = displayOptionsDock;
    Settings::DisplaySettings* s = Settings::DisplaySettings::getInstance().data();
    using S = Settings::DisplaySettings;
    connect(d, &DisplayOptions::publishGlobalSettingsSet_Update, s, &S::setGeneralOptions);
    connect(d, &DisplayOptions::publishDisplayMode, s, &S::setCurrentyMode);
    connect(d, &DisplayOptions::publishElevationSettingsSet_Update, s, &S::elevationSettingsSet_Update);
    connect(d, &DisplayOptions::publishIntensitySettingsSet_Update, s, &S::intensitySettingsSet_Update);
    connect(d, &DisplayOptions::publishMixSettingsSet_Update, s, &S::mixSettingsSet_Update);
    connect(d, &DisplayOptions::publishClassesSettingsSet_Update, s, &S::classesSettingsSet_Update);
    connect(d, &DisplayOptions::publishIntensityPalette_Update, s, &S::setIntensityEntries);
    connect(d, &DisplayOptions::publishElevationPalette_Update, s, &S::setElevationEntries);
    connect(d, &DisplayOptions::publishClassesPalette_Update, s, &S::setClassEntries);
    connect(d, &DisplayOptions::publishMixSettingsSet_Init, s, &S::mixSettingsSet_Init);
    connect(d, &DisplayOptions::publishGlobalSettingsSet_Init, s, &S::setGeneralOptions_Init);
    // A point size changed outside the dock comes back here, so that its widget does not keep
    // showing the old value.
    connect(s, &S::publishPointsizeUpdate, d, &DisplayOptions::getExternalPointCloudSizeUpdate);

    // Autoscaling is a round trip: the dock asks, the panel answers with setIntensivityRanges, and
    // the dock fills its range widgets from the answer. Elevation works the same way. Losing
    // either half leaves the request without visible effect.
    connect(d, &DisplayOptions::requestIntensityAutoscale, projectMngr, &ProjectManagerWidget::emitIntensivityRanges);
    connect(d, &DisplayOptions::requestElevationAutoscale, projectMngr, &ProjectManagerWidget::emitElevationRanges);
    connect(projectMngr, &ProjectManagerWidget::setIntensivityRanges, d,
            &DisplayOptions::populateIntensitySettingsRangeWidgets);
    connect(projectMngr, &ProjectManagerWidget::setElevationRanges, d,
            &DisplayOptions::populateElevationSettingsRangeWidgets);
    connect(d, &DisplayOptions::publishBBoxDisplayRequest, this, &MainWindow::showSceneBoundingBox);
    connect(d, &DisplayOptions::publishVexalBBoxDisplayRequest, this, &MainWindow::showVexalServerBoundingBox);
    connect(d, &DisplayOptions::publishModelWireframeDisplayRequest, this, &MainWindow::showModelWireframe);
    connect(d, &DisplayOptions::publishCubeDisplayRequest, this, &MainWindow::showCube);
    connect(d, &DisplayOptions::publishAxesDisplayRequest, this, &MainWindow::showAxes);
    // The class palette has three receivers. Qt runs direct connections in the order they were
    // made, so the settings take the new entries first, then the panel gets the number of classes,
    // and the legend refreshes last. Moving the legend's connection ahead of setClassEntries would
    // refresh it before the settings have the new palette.
    connect(d, &DisplayOptions::publishClassesPalette_Update, projectMngr,
            [this](const colorEntries& palette) { projectMngr->colorClassesUpdate(palette.size()); });
    connect(d, &DisplayOptions::publishActiveViewsList, viewWindow, &ViewWindow::getActiveViewsUpdate);
    // The legend's colours follow the class palette.
    connect(d, &DisplayOptions::publishClassesPalette_Update, displayModeEditor,
            [this] { displayModeEditor->updateDisplayMode(); });

    // The mode dock learns of a view when the splitter creates it.
    connect(&getRendererPtr()->getViewportSplitter(), &ViewportSplitter::publishNewViewCreationInfo, displayModeEditor,
            &DisplayModeDock::addView);
    connect(&appstate.LASfiles, &ListEntries::classSetChanged, displayModeEditor, &DisplayModeDock::classesChanged);
    connect(&appstate.srvDownloads, &ListEntries::classSetChanged, displayModeEditor,
            &DisplayModeDock::classesChanged);
}

// Works in two phases: every value is copied into a local, then the dock's sections are filled one
// after the other. The locals matter because c may be the very settings that the dock writes to.
// Anything new shown here should be copied in the first phase too.
void MainWindow::populateDisplayOptions(const DisplayConfig& c)
{
    // Each part the dock shows is written back into the application state's settings as it is
    // shown, with the other parts' widgets as they stood: what is shown is taken first (a
    // DisplayConfig copy leaves the set names out), so that a part shown later is not one the
    // earlier parts overwrote.
    const QString globalSet = c.globalSet, intensitySet = c.intensitySet, elevationSet = c.elevationSet,
                  mixSet = c.mixSet, colorSchemeFile = c.colorSchemeFile,
                  elevationSchemaFile = c.activeElevationSchemaFile;
    const double pointSize = c.pointSize;
    const int brightness = c.cloudBrightness, detail = c.cloudDetail;
    // Any mode other than cpFixedSize counts as not fixed; the dock gets this flag and its
    // opposite, so exactly one of the two is true.
    const bool fixedSize = c.pointSizeMode == cpFixedSize, smoothElevation = c.smoothElevColors;
    const double intensityStart = c.activeIntensityStart, intensityRange = c.activeIntensityRange;
    const double elevationStart = c.activeElevationStart, elevationRange = c.activeElevationRange;
    const QColor intensityStartColor = c.activeIntensityStartColor, intensityEndColor = c.activeIntensityEndColor;
    const auto mixRgb = c.mixRgbSlider, mixIntensity = c.mixIntensSlider, mixElevation = c.mixElevationSlider,
               mixClass = c.mixClassSlider;
    DisplayOptions* d = displayOptionsDock;
    // The cast cuts the fraction off rather than rounding: a stored size of 2.7 is shown as 2.
    d->populateGlobalSettingsWidgets(globalSet, int(pointSize), fixedSize, !fixedSize, brightness, detail);
    // Without a colour scheme file there is nothing to load for the classes, and their widgets
    // stay as they are.
    if (!colorSchemeFile.isEmpty())
        d->populateClassesSettingsWidgets(QStringLiteral("Standard ASPRS"), colorSchemeFile);
    // A colour that was never stored is invalid, and srgba then falls back to the dock's own
    // bottom or top colour.
    d->populateIntensitySettingsWidgets(intensitySet, intensityStart, intensityRange,
                                        srgba(intensityStartColor, d->bottomColor()),
                                        srgba(intensityEndColor, d->topColor()));
    d->populateIntensitySettingsRangeWidgets(intensityStart, intensityRange);
    // With no elevation scheme file the set is skipped, but the range below is still shown, as it
    // does not depend on the scheme.
    if (!elevationSchemaFile.isEmpty())
        d->populateElevationSettingsWidgets(elevationSet, elevationSchemaFile, smoothElevation, elevationStart,
                                            elevationRange);
    d->populateElevationSettingsRangeWidgets(elevationStart, elevationRange);
    d->populateMixSettingsWidgets(mixSet, mixRgb, mixIntensity, mixElevation, mixClass);
}

// Does nothing while the mode dock has not been created, so it may be called early during
// start-up.
void MainWindow::updateDisplayModeDock()
{
    if (displayModeEditor)
        displayModeEditor->updateDisplayMode();
}

// Replaces the loader given in createDisplayDocks, which has to have run because it creates the
// dock. The window still owns its earlier loader.
void MainWindow::setWholeModelLoader(IWholeModelLoader* loader)
{
    displayModeEditor->setWholeModelLoader(loader);
}
