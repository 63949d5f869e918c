/*
 * Turns the calls that commands make into lines of text in calls, and answers their queries from
 * maps and lists that a test can fill. The constructor installs one object behind four interfaces,
 * together with its own view manager and notifier, and the destructor takes them out again.
 * Setting a dock or the classes of a known view also changes the stored state, so later queries
 * see it. Other actions only leave their line, and queries leave none.
 */
#include "FakeCommandTargets.h"

#include <algorithm>


namespace {

// Uses the enum value directly as an index, so a table needs an entry for every enumerator, in the
// order of their values starting at 0. A new or moved enumerator needs the same change in its
// table.
template <class E>
QString nameOf(E value, const char* const* names)
{
    return QString::fromLatin1(names[static_cast<int>(value)]);
}

const char* const kOperations[] = {
    "SplitViewHorizontal", "SplitViewVertical", "CenterViewClick", "CrossProfile", "BrokenCrossProfile",
    "Distance3D", "Area2D", "SnapControlClick", "PlacePointMarker", "AddCloud", "AddImage", "AddWms",
    "DefineDownloadRange", "ClearProject", "LoadConfig", "SaveConfig", "SaveConfigAs", "ExportConfig",
    "ChooseCoordinateSystem", "CreateDensityMap", "ClearCache", "Settings", "HotKeysDialog", "HelpIndex",
    "Exit", "ToggleDocks", "ShowDataOnTrajectoryPoint", "SendViewCoords"};
const char* const kDocks[] = {"Camera",         "ClippingBox",       "CrossSection", "ProjectManager",
                              "DisplayOptions", "PropertyInspector", "DisplayMode"};
const char* const kButtons[] = {"CameraDefine", "ClippingBoxReset", "ClippingBoxPush", "ClippingBoxEditFunction"};
const char* const kTools[] = {"OverLine", "UnderLine", "Rectangle", "Shape", "Road", "RectangleInfo", "ShapeInfo"};
const char* const kPlacements[] = {"Point", "Line", "Shape", "Circle", "RelativeZ"};
const char* const kMarkerOps[] = {"Rename", "Delete", "DeleteAll", "Sort", "Load", "Save"};

// A QSet has no dependable order, so the numbers are sorted to make the logged line repeatable:
// {6, 2, 10} becomes "2,6,10" and an empty set becomes an empty text.
QString sorted(const QSet<quint16>& set)
{
    QList<quint16> list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    QStringList texts;
    for (const quint16 c : list)
        texts << QString::number(c);
    return texts.join(',');
}

} // namespace

FakeCommandTargets::FakeCommandTargets()
{
    CommandTargets targets;
    // The same object is passed four times, each time converted to a different base interface.
    targets.window = this;
    targets.views = this;
    targets.markers = this;
    targets.editor = this;
    targets.viewManager = &viewManager;
    targets.notifier = &notifier;
    installCommandTargets(targets);
}

FakeCommandTargets::~FakeCommandTargets()
{
    // Runs before the members are destroyed, so viewManager and notifier still exist while the
    // targets are being removed.
    removeCommandTargets();
}

// Shares its name with the marker overload further down; the enum type picks one, and the prefixes
// "op" and "markers" keep their lines apart.
void FakeCommandTargets::runOperation(WindowOperation operation)
{
    calls << "op " + nameOf(operation, kOperations);
}

bool FakeCommandTargets::isDockVisible(CommandDock dock) const
{
    // A dock that was never set counts as hidden.
    return docks.value(dock, false);
}

void FakeCommandTargets::setDockVisible(CommandDock dock, bool visible)
{
    docks[dock] = visible;
    // Logged even if the dock already had this state, so repeated calls can be counted.
    calls << QString("dock %1 %2").arg(nameOf(dock, kDocks)).arg(visible ? 1 : 0);
}

void FakeCommandTargets::pressDockButton(DockButton button)
{
    calls << "button " + nameOf(button, kButtons);
}

QStringList FakeCommandTargets::autoSplits() const
{
    return splits;
}

void FakeCommandTargets::autoSplit(int position)
{
    calls << QString("autoSplit %1").arg(position);
}

void FakeCommandTargets::documentActionClick(int position)
{
    calls << QString("document %1").arg(position);
}

void FakeCommandTargets::operationToolBarClick(const QString& text)
{
    calls << "editorBar " + text;
}

void FakeCommandTargets::crossSectionMove(const QString& text)
{
    calls << "sectionMove " + text;
}

void FakeCommandTargets::startTool(SelectionTool tool)
{
    calls << "tool " + nameOf(tool, kTools);
}

bool FakeCommandTargets::hasView(int viewId) const
{
    return views.contains(viewId);
}

QSet<quint16> FakeCommandTargets::cloudClasses(int viewId) const
{
    // An unknown id gives the empty set of a default FakeView, and value() doesn't add that view
    // to the map.
    return views.value(viewId).cloud;
}

QSet<quint16> FakeCommandTargets::modelClasses(int viewId) const
{
    return views.value(viewId).model;
}

void FakeCommandTargets::setCloudClasses(int viewId, const QSet<quint16>& classes)
{
    // Without this check operator[] would create the view, and hasView would then report it. An
    // unknown id changes nothing and logs nothing.
    if (!views.contains(viewId))
        return;
    views[viewId].cloud = classes;
    calls << QString("cloudClasses %1 %2").arg(viewId).arg(sorted(classes));
}

void FakeCommandTargets::setModelClasses(int viewId, const QSet<quint16>& classes)
{
    if (!views.contains(viewId))
        return;
    views[viewId].model = classes;
    calls << QString("modelClasses %1 %2").arg(viewId).arg(sorted(classes));
    // Changing model classes also asks for a redraw, which lands in the view manager's own log and
    // not in calls. setCloudClasses makes no such request.
    viewManager.requestFullRender(viewId, true);
}

QSize FakeCommandTargets::viewportSize(int viewId) const
{
    // An unknown id reports the default 800 by 600.
    return views.value(viewId).size;
}

void FakeCommandTargets::translateCamera(int viewId, int dx, int dy)
{
    // Camera calls are logged for any id, known or not.
    calls << QString("translate %1 %2 %3").arg(viewId).arg(dx).arg(dy);
}

void FakeCommandTargets::setCameraTop(int viewId)
{
    calls << QString("cameraTop %1").arg(viewId);
}

void FakeCommandTargets::zoomBoundingBox(int viewId, const SDoubleBBox& box)
{
    // Writes the three minimums before the three maximums. Doubles use the default of six
    // significant digits, so 1234567 appears as 1.23457e+06.
    calls << QString("zoom %1 %2 %3 %4 %5 %6 %7")
                 .arg(viewId)
                 .arg(box.m_XMin)
                 .arg(box.m_YMin)
                 .arg(box.m_ZMin)
                 .arg(box.m_XMax)
                 .arg(box.m_YMax)
                 .arg(box.m_ZMax);
}

void FakeCommandTargets::addMarkerGroup(const QString& name)
{
    calls << "addGroup " + name;
}

void FakeCommandTargets::startPlacement(MarkerPlacement kind)
{
    calls << "place " + nameOf(kind, kPlacements);
}

void FakeCommandTargets::setFixedName(MarkerPlacement kind, bool fixed, const QString& name)
{
    // The free text is inserted last, so a "%1" inside a name is not taken for a placeholder.
    calls << QString("fixedName %1 %2 %3").arg(nameOf(kind, kPlacements)).arg(fixed ? 1 : 0).arg(name);
}

void FakeCommandTargets::setGroup(MarkerPlacement kind, const QString& group)
{
    calls << QString("group %1 %2").arg(nameOf(kind, kPlacements), group);
}

void FakeCommandTargets::runOperation(MarkerOperation operation)
{
    calls << "markers " + nameOf(operation, kMarkerOps);
}

QStringList FakeCommandTargets::classificationLayouts() const
{
    return layouts;
}

void FakeCommandTargets::applyClassificationLayout(const QString& name)
{
    calls << "applyLayout " + name;
}

void FakeCommandTargets::toggleClassificationSettings()
{
    calls << "toggleClassSettings";
}

QStringList FakeCommandTargets::loadedCloudFiles() const
{
    return clouds;
}

void FakeCommandTargets::updateSourceFile(const QString& fileName)
{
    calls << "updateSource " + fileName;
}
