#pragma once
// The display parameters of every view by viewport id (elevation and intensity ranges,
// mix weights, point size, brightness, trajectory and placemark colours) and the three
// colour tables shared by all views (classes, elevation, intensity). The display-options
// dock and the views write it through its slots on the GUI thread; the colouring code on
// the feed threads and the scene read it.
//
// Thread-safe getters: every getter and float-table builder takes the read lock, every
// slot the write lock. The reference getters hand out the live tables: the GUI code that
// edits them in place holds tablesLock() for writing, a reader on another thread that
// walks them holds it for reading (or uses the float tables, which are copies).
#include "Common/BaseClass.h"
#include "Settings/ClassColorTable.h"
#include "SettingsManager/ViewportSettings.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QReadWriteLock>
#include <QSet>
#include <QSharedPointer>

class IViewManager;

namespace Settings {

// Deleter of the float colour tables (arrays); a null pointer is ignored.
void floatTableDeleter(float* table);

class DisplaySettings : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxViewportNumber = 4;
    static constexpr int kClassTableClasses = 33; // class numbers 0 to 32

    // The one object, made at the first call from the application state's intensity range.
    // The first call is made on the GUI thread before any feed starts.
    static QSharedPointer<DisplaySettings> getInstance();

    // Records 1 to MaxViewportNumber with their initial values; the intensity range seeds
    // them. Tests build their own objects; the program uses getInstance().
    DisplaySettings(double intensityStart, double intensityRange, QObject* parent = nullptr);

    // Where redraw requests go: the renderer, installed by the services object. A slot that
    // must redraw while none is installed throws std::logic_error. GUI thread only.
    void setViewManager(IViewManager* views) { m_views = views; }

    // Strict getters: std::invalid_argument("Bad viewport map id") for an id without a record.
    double getElevationStartSpin(int id) const;
    double getElevationRangeSpin(int id) const;
    double getIntensityStartSpin(int id) const;
    double getIntensityRangeSpin(int id) const;
    qint32 getMixRgb(int id) const;
    qint32 getMixIntensity(int id) const;
    qint32 getMixElevation(int id) const;
    qint32 getMixClassification(int id) const;
    qint32 getGeneralPointSize(int id) const; // at least 1
    ViewportSettings::GeneralSettingState getGeneralPointState(int id) const;
    qint32 getGeneralBrightness(int id) const;
    SRGBA getPhotoPlacemarksColor(int id) const;

    // Lenient getters: (0, 0, 0, 0) for an id without a record, which is not created.
    SRGBA getIntensityMinColor(int id) const;
    SRGBA getIntensityMaxColor(int id) const;

    // Creating getters: an id without a record gets a zeroed one.
    bool hasElevationSmoothColor(int id);
    QColor getTrajectoryPrimaryColor(int id);
    QColor getTrajectorySecondaryColor(int id);

    // The live shared tables (see the class comment for their locking).
    classificationColorEntries& getClassColorEntries() { return classColors; }
    colorEntries& getHistoEntries() { return histoColors; }
    colorEntries& getIntensitEntries() { return intenColors; }
    QReadWriteLock& tablesLock() const { return m_lock; }

    // 33 RGBA quadruples in 0..1 by class number, or null when the class table is empty.
    QSharedPointer<float> getClassColors() const;
    int getClassColorsSize() const;
    // One RGBA quadruple per elevation entry, or null when the table is empty.
    QSharedPointer<float> getElevationColors() const;
    int getElevationColorsSize() const;

    QPair<int, QSet<quint16>> getClassVisibility() const;
    // A copy of a record; false when there is none. For tests and diagnostics.
    bool viewportRecord(int id, ViewportSettings& out) const;

    // The contrasting colour drawn with a trajectory of the given primary colour.
    static QColor secondaryColorOf(const QColor& primary);

signals:
    void publishPointsizeUpdate(quint32 a_SizeDelta);
    // The trajectory, respectively photo-placemark, settings of some views changed: their
    // layers draw them again.
    void trajectorySettingsChanged();
    void photoPlacemarksSettingsChanged();

public slots:
    void trajectorySettingsSet_Init(QList<int> ids, qint32 weight, QColor color, bool changeColor);
    void trajectorySettingsSet_Update(QList<int> ids, qint32 weight, QColor color, bool changeColor);
    void photoPlacemarksSettingsSet_Init(QList<int> ids, qint32 weight, QColor color);
    void photoPlacemarksSettingsSet_Update(QList<int> ids, qint32 weight, QColor color);
    void elevationSettingsSet_Update(QList<int> ids, QString paletteFile, bool smooth, double start,
                                     double range);
    void intensitySettingsSet_Update(QList<int> ids, double start, double range, SRGBA minColor,
                                     SRGBA maxColor);
    void classesSettingsSet_Update(QList<int> ids, QString paletteFile);
    void mixSettingsSet_Init(QList<int> ids, qint32 rgb, qint32 intensity, qint32 elevation,
                             qint32 classification);
    void mixSettingsSet_Update(QList<int> ids, qint32 rgb, qint32 intensity, qint32 elevation,
                               qint32 classification);
    void setGeneralOptions_Init(QList<int> ids, qint32 pointSize, bool fixedState, bool autoState,
                                qint32 brightness, double modelDetail);
    void setGeneralOptions(QList<int> ids, qint32 pointSize, bool fixedState, bool autoState,
                           qint32 brightness, double modelDetail);
    void setUpdatePointSize_Update(QList<int> ids, quint32 pointSize);
    void setUpdatePointSize(int viewId, int step);
    void setCurrentyMode(QList<int> ids, DisplayMode mode);
    void setIntensityEntries(colorEntries entries);
    void setElevationEntries(colorEntries entries);
    void setClassEntries(colorEntries entries);
    void readNewViewCreationInfo(int newId, int parentId);
    void getClassVisibilityUpdate(QPair<int, QSet<quint16>> visibility);

private:
    const ViewportSettings& strictRecord(int id) const; // read lock held by the caller
    // One value of a record under the read lock; throws for an id without a record.
    template <typename Get>
    auto strict(int id, Get get) const
    {
        QReadLocker read(&m_lock);
        return get(strictRecord(id));
    }
    ViewportSettings& recordFor(int id);                // write lock held by the caller
    ViewportSettings creatingRead(int id);
    // Redraws each listed view whose model or cloud mode is one of `modes`.
    void redrawViewsUsing(const QList<int>& ids, std::initializer_list<int> modes);
    void redrawAfterTableChange();

    QMap<int, ViewportSettings> viewportMap;
    colorEntries intenColors;
    colorEntries histoColors;
    classificationColorEntries classColors;
    QPair<int, QSet<quint16>> classVisibilityList;

    mutable QReadWriteLock m_lock;
    IViewManager& views() const;

    IViewManager* m_views = nullptr;
};

} // namespace Settings
