/*
 * Keeps one settings record per viewport id and the colour tables shared by the views, all behind
 * a single read-write lock. Slots store new values under the write lock, release it, and only then
 * emit a signal or ask the view manager for a redraw; the _Init variants and the class visibility
 * slot just store. Getters copy values out under the read lock and differ in how they treat an
 * unknown id: throw, return a fallback or create a record. A view manager must be installed before
 * a slot that redraws is called, since views() throws without one.
 */
#include "SettingsManager/DisplaySettings.h"

#include "Common/IViewManager.h"
#include "Settings/ViewerState.h"

#include <QDebug>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace Settings {

// Needed because QSharedPointer would otherwise release the pointer with plain delete, which is
// undefined for memory obtained by new[].
void floatTableDeleter(float* table)
{
    delete[] table;
}

// Start values for the records the constructor makes. Fields not assigned here keep the defaults
// of ViewportSettings, and records made later by recordFor() have those defaults throughout, so a
// change here does not reach them.
ViewportSettings ViewportSettings::initial(double intensityStart, double intensityRange)
{
    ViewportSettings s;
    s.mode = dmRGB;
    s.m_elevation.m_SmoothColorsSwitch = false;
    s.m_elevation.m_StartSpinValue = 1.0;
    s.m_elevation.m_RangeSpinValue = 0.0;
    s.m_general.m_generalPointSize = 1;
    s.m_general.m_modelDetail = 1.0;
    s.m_intensity.m_StartSpinValue = intensityStart;
    s.m_intensity.m_RangeSpinValue = intensityRange;
    // Equal weights, in the order RGB, intensity, elevation, classification; mixSettingsSet_Init
    // fills the same aggregate in this order.
    s.m_mix = {1, 1, 1, 1};
    s.m_placemarks.m_WeightValue = 3;
    s.m_placemarks.m_ButtonColor = SRGBA(0, 255, 0, 255);
    s.m_trayjectories.m_WeightValue = 3;
    s.m_trayjectories.m_ButtonColor = SRGBA(255, 0, 0, 255);
    return s;
}

namespace {
// Drops the colour's own alpha, so a half-transparent choice is stored as fully opaque.
SRGBA opaque(const QColor& c)
{
    return SRGBA(quint8(c.red()), quint8(c.green()), quint8(c.blue()), 255);
}

// Maps 0..255 to 0..1: 255 gives 1.0 and 51 gives 0.2.
float unit(int byte)
{
    return float(double(byte) / 255.0);
}
} // namespace

QSharedPointer<DisplaySettings> DisplaySettings::getInstance()
{
    // The configuration is read once, when this static is initialised at the first call; later
    // changes to appstate.config do not alter the existing records.
    static const QSharedPointer<DisplaySettings> instance(new DisplaySettings(
        appstate.config.activeIntensityStart, appstate.config.activeIntensityRange));
    return instance;
}

DisplaySettings::DisplaySettings(double intensityStart, double intensityRange, QObject* parent)
    : QObject(parent), classVisibilityList(0, QSet<quint16>())
{
    // Ids start at 1, so id 0 has no record until a creating getter or a slot is called with it.
    for (int id = 1; id <= MaxViewportNumber; ++id)
        viewportMap.insert(id, ViewportSettings::initial(intensityStart, intensityRange));
}

// --- getters -------------------------------------------------------------------------

const ViewportSettings& DisplaySettings::strictRecord(int id) const
{
    // Uses constFind, so a lookup never inserts. The reference points into the map and is good
    // only while the caller holds the lock; strict() therefore returns the wanted value by copy
    // before its locker goes out of scope.
    const auto it = viewportMap.constFind(id);
    if (it == viewportMap.constEnd())
        throw std::invalid_argument("Bad viewport map id");
    return it.value();
}

ViewportSettings& DisplaySettings::recordFor(int id)
{
    auto it = viewportMap.find(id);
    // An unknown id gets a default-constructed record, not the one from initial(). Since this may
    // insert, the write lock is needed even where the caller only wants to read.
    if (it == viewportMap.end())
        it = viewportMap.insert(id, ViewportSettings());
    return it.value();
}

// Tries the cheap read lock first and takes the write lock only for a missing record. The inner
// scope must end before the write lock is requested, because QReadWriteLock cannot upgrade a held
// read lock and the thread would block itself. Another thread may insert the record between the
// two locks, which is why recordFor() looks it up again.
ViewportSettings DisplaySettings::creatingRead(int id)
{
    {
        QReadLocker read(&m_lock);
        const auto it = viewportMap.constFind(id);
        if (it != viewportMap.constEnd())
            return it.value();
    }
    QWriteLocker write(&m_lock);
    return recordFor(id);
}

double DisplaySettings::getElevationStartSpin(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_elevation.m_StartSpinValue; });
}

double DisplaySettings::getElevationRangeSpin(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_elevation.m_RangeSpinValue; });
}

double DisplaySettings::getIntensityStartSpin(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_intensity.m_StartSpinValue; });
}

double DisplaySettings::getIntensityRangeSpin(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_intensity.m_RangeSpinValue; });
}

qint32 DisplaySettings::getMixRgb(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_mix.m_RGBValue; });
}

qint32 DisplaySettings::getMixIntensity(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_mix.m_IntensityValue; });
}

qint32 DisplaySettings::getMixElevation(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_mix.m_ElevationValue; });
}

qint32 DisplaySettings::getMixClassification(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_mix.m_ClassificationValue; });
}

qint32 DisplaySettings::getGeneralPointSize(int id) const
{
    // The lower bound is applied on reading, not on storing: a stored 0 or negative size stays in
    // the record and comes out as 1.
    return strict(id, [](const ViewportSettings& r) { return qMax(1, r.m_general.m_generalPointSize); });
}

ViewportSettings::GeneralSettingState DisplaySettings::getGeneralPointState(int id) const
{
    // The fixed flag is not consulted: automatic wins when both are set.
    return strict(id, [](const ViewportSettings& r) {
        return r.m_general.m_generalAutoState ? ViewportSettings::AutoState : ViewportSettings::FixedState;
    });
}

qint32 DisplaySettings::getGeneralBrightness(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_general.m_generalCloudBrightness; });
}

SRGBA DisplaySettings::getPhotoPlacemarksColor(int id) const
{
    return strict(id, [](const ViewportSettings& r) { return r.m_placemarks.m_ButtonColor; });
}

SRGBA DisplaySettings::getIntensityMinColor(int id) const
{
    // Does its own lookup because strict() would throw for an id without a record.
    QReadLocker read(&m_lock);
    const auto it = viewportMap.constFind(id);
    return it == viewportMap.constEnd() ? SRGBA(0, 0, 0, 0) : it->m_intensity.m_minColor;
}

SRGBA DisplaySettings::getIntensityMaxColor(int id) const
{
    QReadLocker read(&m_lock);
    const auto it = viewportMap.constFind(id);
    return it == viewportMap.constEnd() ? SRGBA(0, 0, 0, 0) : it->m_intensity.m_maxColor;
}

bool DisplaySettings::hasElevationSmoothColor(int id)
{
    return creatingRead(id).m_elevation.m_SmoothColorsSwitch;
}

QColor DisplaySettings::getTrajectoryPrimaryColor(int id)
{
    // Only the three colour channels are taken from the record; the result is opaque whatever
    // alpha is stored.
    const SRGBA c = creatingRead(id).m_trayjectories.m_ButtonColor;
    return QColor(c.r, c.g, c.b, 255);
}

QColor DisplaySettings::getTrajectorySecondaryColor(int id)
{
    return secondaryColorOf(getTrajectoryPrimaryColor(id));
}

// Inverts each channel, then replaces two kinds of result with a clearer colour. Red (255, 0, 0)
// simply becomes (0, 255, 255).
QColor DisplaySettings::secondaryColorOf(const QColor& primary)
{
    int r = 255 - primary.red();
    int g = 255 - primary.green();
    int b = 255 - primary.blue();
    // A medium red result turns into pure green: primary (130, 200, 200) inverts to (125, 55, 55)
    // and comes out as (0, 255, 0).
    if (r > 100 && r < 150 && g < 100 && b < 100) {
        r = 0;
        g = 255;
        b = 0;
    }
    // A nearly black result gets full green: white inverts to (0, 0, 0) and comes out as (0, 255,
    // 0). The green set by the branch above cannot match here, as its g is 255.
    if (r < 30 && g < 30 && b < 30)
        g = 255;
    return QColor(r, g, b, 255);
}

// Builds a fresh copy, so the caller can use it after the lock is gone. Class n occupies floats 4n
// to 4n + 3; class 2, for example, sits at 8 to 11.
QSharedPointer<float> DisplaySettings::getClassColors() const
{
    QReadLocker read(&m_lock);
    if (classColors.size() == 0)
        return QSharedPointer<float>();
    // The trailing () zeroes the array, so a class without an entry reads as (0, 0, 0, 0), with
    // alpha 0 as well.
    QSharedPointer<float> table(new float[kClassTableClasses * 4](), floatTableDeleter);
    bool seen[kClassTableClasses] = {};
    for (const classificationColorEntry& e : classColors.data()) {
        const int n = e.getClass();
        // The range check must come before seen[n] is read. Of several entries with the same class
        // number, the first one sets the colour.
        if (n < 0 || n >= kClassTableClasses || seen[n])
            continue;
        seen[n] = true;
        float* q = table.data() + 4 * n;
        q[0] = unit(e.getColor().getR());
        q[1] = unit(e.getColor().getG());
        q[2] = unit(e.getColor().getB());
        q[3] = 1.0f;
    }
    return table;
}

int DisplaySettings::getClassColorsSize() const
{
    QReadLocker read(&m_lock);
    return classColors.size();
}

// Packs the entries in table order, so the position of an entry is its index, unlike the class
// table, which is placed by class number.
QSharedPointer<float> DisplaySettings::getElevationColors() const
{
    QReadLocker read(&m_lock);
    const int n = histoColors.size();
    if (n == 0)
        return QSharedPointer<float>();
    // Left uninitialised because the loop writes four floats for each of the n entries, which
    // fills the array exactly.
    QSharedPointer<float> table(new float[std::size_t(n) * 4], floatTableDeleter);
    float* q = table.data();
    for (const colorEntry& e : histoColors.data()) {
        *q++ = unit(e.getColor().getR());
        *q++ = unit(e.getColor().getG());
        *q++ = unit(e.getColor().getB());
        *q++ = 1.0f;
    }
    return table;
}

int DisplaySettings::getElevationColorsSize() const
{
    QReadLocker read(&m_lock);
    return histoColors.size();
}

QPair<int, QSet<quint16>> DisplaySettings::getClassVisibility() const
{
    QReadLocker read(&m_lock);
    return classVisibilityList;
}

// On false, `out` keeps whatever the caller had in it.
bool DisplaySettings::viewportRecord(int id, ViewportSettings& out) const
{
    QReadLocker read(&m_lock);
    const auto it = viewportMap.constFind(id);
    if (it == viewportMap.constEnd())
        return false;
    out = it.value();
    return true;
}

// --- slots ---------------------------------------------------------------------------

IViewManager& DisplaySettings::views() const
{
    if (!m_views)
        throw std::logic_error("Settings::DisplaySettings - no view manager installed (DisplaySettings::setViewManager)");
    return *m_views;
}

// Called with m_lock released, so that a view manager reading settings back through the getters
// does not block on this thread's own write lock. views() is fetched before the loop, so a missing
// manager throws even for an empty id list.
void DisplaySettings::redrawViewsUsing(const QList<int>& ids, std::initializer_list<int> modes)
{
    IViewManager& redraw = views();
    const auto uses = [&](int mode) { return std::find(modes.begin(), modes.end(), mode) != modes.end(); };
    for (int id : ids) {
        int cloudMode = 0;
        int modelMode = 0;
        // Ids for which the manager reports no modes are passed over.
        if (!redraw.getViewDisplayModes(id, cloudMode, modelMode))
            continue;
        // The model mode is tested first, and a match there also refreshes the models and
        // repaints. With modes elevation and mix, a view whose cloud alone shows elevation gets
        // just the full render request.
        if (uses(modelMode)) {
            redraw.requestFullRender(id, true);
            redraw.updateModels();
            redraw.forceRenderingEngineRepaint();
        } else if (uses(cloudMode)) {
            redraw.requestFullRender(id, true);
        }
    }
}

// The tables are shared, so the redraw covers all views instead of a list of ids. Callers must
// have released the write lock.
void DisplaySettings::redrawAfterTableChange()
{
    views().updateModels();
    views().requestFullRenderAllViews(true);
}

void DisplaySettings::trajectorySettingsSet_Init(QList<int> ids, qint32 weight, QColor color,
                                                 bool changeColor)
{
    qDebug() << "Setting up the trajectory colours";
    // One lock spans the whole list, so a reader sees either none or all of these views changed.
    QWriteLocker write(&m_lock);
    for (int id : ids) {
        ViewportSettings::Trajectories& t = recordFor(id).m_trayjectories;
        t.m_ButtonColor = opaque(color);
        t.m_WeightValue = weight;
        t.m_TrajectoryChangeColor = changeColor;
    }
}

void DisplaySettings::trajectorySettingsSet_Update(QList<int> ids, qint32 weight, QColor color,
                                                   bool changeColor)
{
    // The lock is taken and released inside the Init call; slots connected directly to the signal
    // can therefore use the getters.
    trajectorySettingsSet_Init(ids, weight, color, changeColor);
    emit trajectorySettingsChanged();
}

void DisplaySettings::photoPlacemarksSettingsSet_Init(QList<int> ids, qint32 weight, QColor color)
{
    QWriteLocker write(&m_lock);
    for (int id : ids) {
        ViewportSettings::Placemarks& p = recordFor(id).m_placemarks;
        p.m_ButtonColor = opaque(color);
        p.m_WeightValue = weight;
    }
}

void DisplaySettings::photoPlacemarksSettingsSet_Update(QList<int> ids, qint32 weight, QColor color)
{
    photoPlacemarksSettingsSet_Init(ids, weight, color);
    emit photoPlacemarksSettingsChanged();
}

void DisplaySettings::elevationSettingsSet_Update(QList<int> ids, QString, bool smooth,
                                                  double start, double range)
{
    {
        // The scope ends the lock before redrawing. The palette name is not used here; the colours
        // themselves arrive through setElevationEntries.
        QWriteLocker write(&m_lock);
        for (int id : ids) {
            ViewportSettings::Elevation& e = recordFor(id).m_elevation;
            e.m_SmoothColorsSwitch = smooth;
            e.m_StartSpinValue = start;
            e.m_RangeSpinValue = range;
        }
    }
    redrawViewsUsing(ids, {kViewModeElevation, kViewModeMix});
}

void DisplaySettings::intensitySettingsSet_Update(QList<int> ids, double start, double range,
                                                  SRGBA minColor, SRGBA maxColor)
{
    qDebug() << "Start spin " << start;
    {
        QWriteLocker write(&m_lock);
        for (int id : ids) {
            ViewportSettings::Intensity& i = recordFor(id).m_intensity;
            i.m_StartSpinValue = start;
            i.m_RangeSpinValue = range;
            i.m_minColor = minColor;
            i.m_maxColor = maxColor;
        }
    }
    redrawViewsUsing(ids, {kViewModeIntensity, kViewModeMix});
}

// Stores nothing: class colours come in through setClassEntries, and this slot only redraws the
// listed views that show classes or the mix.
void DisplaySettings::classesSettingsSet_Update(QList<int> ids, QString)
{
    for (int id : ids)
        qDebug() << id;
    redrawViewsUsing(ids, {kViewModeClass, kViewModeMix});
}

void DisplaySettings::mixSettingsSet_Init(QList<int> ids, qint32 rgb, qint32 intensity,
                                          qint32 elevation, qint32 classification)
{
    QWriteLocker write(&m_lock);
    for (int id : ids)
        recordFor(id).m_mix = {rgb, intensity, elevation, classification};
}

void DisplaySettings::mixSettingsSet_Update(QList<int> ids, qint32 rgb, qint32 intensity,
                                            qint32 elevation, qint32 classification)
{
    mixSettingsSet_Init(ids, rgb, intensity, elevation, classification);
    redrawViewsUsing(ids, {kViewModeMix});
    views().updateModels();
    views().requestFullRenderAllViews(true);
    views().forceRenderingEngineRepaint();
}

void DisplaySettings::setGeneralOptions_Init(QList<int> ids, qint32 pointSize, bool fixedState,
                                             bool autoState, qint32 brightness, double modelDetail)
{
    QWriteLocker write(&m_lock);
    for (int id : ids) {
        ViewportSettings::General& g = recordFor(id).m_general;
        g.m_generalPointSize = pointSize;
        g.m_generalFixedState = fixedState;
        g.m_generalAutoState = autoState;
        g.m_generalCloudBrightness = brightness;
        g.m_modelDetail = modelDetail;
    }
}

void DisplaySettings::setGeneralOptions(QList<int> ids, qint32 pointSize, bool fixedState,
                                        bool autoState, qint32 brightness, double modelDetail)
{
    setGeneralOptions_Init(ids, pointSize, fixedState, autoState, brightness, modelDetail);
    // The options were stored for the listed ids only, but the redraw goes to all views.
    views().requestFullRenderAllViews(true);
    views().forceRenderingEngineRepaint();
}

void DisplaySettings::setUpdatePointSize_Update(QList<int> ids, quint32 pointSize)
{
    {
        QWriteLocker write(&m_lock);
        for (int id : ids)
            recordFor(id).m_general.m_generalPointSize = qint32(pointSize);
    }
    views().requestFullRenderAllViews(true);
}

// Changes no record and ignores the view id; the step only travels on in the signal.
void DisplaySettings::setUpdatePointSize(int, int step)
{
    emit publishPointsizeUpdate(quint32(step));
}

void DisplaySettings::setCurrentyMode(QList<int> ids, DisplayMode mode)
{
    for (int id : ids) {
        qDebug() << "Display mode set for view" << id;
        {
            // Locked for each view separately, so that the lock is free again when the redraw is
            // requested.
            QWriteLocker write(&m_lock);
            recordFor(id).mode = mode;
        }
        views().requestFullRender(id, true);
    }
}

void DisplaySettings::setIntensityEntries(colorEntries entries)
{
    {
        QWriteLocker write(&m_lock);
        intenColors = entries;
    }
    redrawAfterTableChange();
}

void DisplaySettings::setElevationEntries(colorEntries entries)
{
    qDebug() << "Elevation colours updated";
    {
        QWriteLocker write(&m_lock);
        histoColors = entries;
    }
    redrawAfterTableChange();
}

// Class numbers come from the position in the palette, starting at 0: the third entry becomes
// class 2. Each entry is marked visible with value 0, whatever the palette says. Entries from
// position 33 on are stored and counted by getClassColorsSize, but getClassColors leaves them out.
void DisplaySettings::setClassEntries(colorEntries entries)
{
    classificationColorEntries table;
    int classNo = 0;
    for (const colorEntry& e : entries.data()) {
        const rgba8& c = e.getColor();
        table.Add(classificationColorEntry(e.getName(), classNo++, rgb8(c.getR(), c.getG(), c.getB()),
                                           true, 0.0));
    }
    {
        // The table is built before locking, so readers wait only for the assignment.
        QWriteLocker write(&m_lock);
        classColors = table;
    }
    redrawAfterTableChange();
}

// Gives a new view its parent's settings, field by field, except for the trajectory change-colour
// flag, which stays the new view's own. Either id may be unknown; recordFor() then creates a
// default record.
void DisplaySettings::readNewViewCreationInfo(int newId, int parentId)
{
    {
        QWriteLocker write(&m_lock);
        // A copy, not a reference, so the values do not depend on what recordFor(newId) does to
        // the map.
        const ViewportSettings parent = recordFor(parentId);
        ViewportSettings& view = recordFor(newId);
        const bool keepChange = view.m_trayjectories.m_TrajectoryChangeColor;
        view.mode = parent.mode;
        view.m_elevation = parent.m_elevation;
        view.m_intensity = parent.m_intensity;
        view.m_mix = parent.m_mix;
        view.m_general = parent.m_general;
        view.m_trayjectories = parent.m_trayjectories;
        // Must follow the assignment of the whole trajectory group, which has just overwritten the
        // flag.
        view.m_trayjectories.m_TrajectoryChangeColor = keepChange;
        view.m_placemarks = parent.m_placemarks;
    }
    views().requestFullRenderAllViews(true);
}

// Replaces the whole pair and requests no redraw; a caller that wants the change shown at once has
// to ask for that itself.
void DisplaySettings::getClassVisibilityUpdate(QPair<int, QSet<quint16>> visibility)
{
    QWriteLocker write(&m_lock);
    classVisibilityList = visibility;
}

} // namespace Settings
