#pragma once
// What one view shows: the classes and display mode of its clouds, whether and how it shows
// a triangulated model (mode, classes, still colour, longest triangle side), and whether it
// shows WMS maps and rasters. It owns the view's model provider. Saved with the project in
// the group "ViewDisplayOptions". Setters ask the renderer (the host) for a new picture.
//
// Threads: written and read on the GUI thread; the view's feed takes cloudSnapshot() once
// per render request on its own thread: the cloud mode and classes are guarded by a mutex,
// so each pass sees one consistent pair while the GUI thread may change them.
#include "Common/BaseClass.h"
#include "Common/ProjectEntity.h"
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "RenderingEngine/ModelColorSource.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVector>

// The display mode of clouds and models in a view; stored in projects as its value.
enum ExtndDisplayMode {
    EDM_NONE = 0,
    EDM_SOLID = 1,
    EDM_RGB = 2,
    EDM_ELEVATION = 3,
    EDM_INTENSITY = 4,
    EDM_CLASS = 5,
    EDM_MIX = 6,
    EDM_DEDICATED = 7
};

// The point colouring of a mode: EDM_NONE, EDM_SOLID and unknown values colour by RGB.
DisplayMode toDisplayMode(ExtndDisplayMode mode);

class ViewDisplayOptions : public ProjectEntity {
public:
    // The cloud settings of one render pass, taken together.
    struct CloudSnapshot {
        ExtndDisplayMode mode = EDM_RGB;
        DisplayMode normalMode = dmRGB;
        QSet<quint16> classes;
    };

    static constexpr int kClassCount = 300; // classes 0 to 299 are shown at first
    // Every class a view can show: the set a view starts with, and a new project's.
    static QSet<quint16> allClasses();
    // The classes of `present` that a view leaves out at first or that no class list names:
    // those from kClassCount up, and those past the `namedClasses` entries of the class colour
    // table (drawn, but never listed, so never switched).
    static QSet<quint16> unshownClasses(const QVector<int>& present, int namedClasses);
    // What a cloud's points of such classes (`counts`, points by class) are, said in one line
    // that names the classes and counts the points; empty when `counts` holds none.
    static QString unshownClassesText(const QString& cloud, const QHash<quint16, qint64>& counts, int namedClasses);

    ViewDisplayOptions(int viewId, IDisplayOptionsHost& host);
    ViewDisplayOptions(const ViewDisplayOptions& other);
    // Copies the cloud classes and mode as they are, the model mode, classes and longest
    // side through their setters (with their renders), and the WMS and raster flags; keeps
    // this object's view id, model provider and still colour.
    ViewDisplayOptions& operator=(const ViewDisplayOptions& other);

    void setCloudDisplayMode(ExtndDisplayMode mode); // renders with previews rebuilt
    ExtndDisplayMode getCloudDisplayMode() const;
    DisplayMode getCloudNormalDisplayMode() const;
    void setCloudClasses(const QSet<quint16>& classes); // no render: the caller asks for it
    // GUI thread only (a reference to the live set).
    const QSet<quint16>& getCloudClasses() const { return visibleClasses; }
    // Thread-safe.
    CloudSnapshot cloudSnapshot() const;

    void setModelPointProviders(const QList<PointsProviderPtr>& providers);
    void setModelDisplayMode(ExtndDisplayMode mode);
    ExtndDisplayMode getModelDisplayMode() const { return modelDisplayMode; }
    void setModelClasses(const QSet<quint16>& classes);
    const QSet<quint16>& getModelClasses() const { return modelVisibleClasses; }
    void setModelSolidColor(SRGBA color);
    SRGBA getModelSolidColor() const { return modelColorSource.stillColor; }
    void setModelMaxSideLength(double length);
    double getModelMaxSideLength() const { return maxSideLength; }
    const ModelColorSource& getModelColorSource() const { return modelColorSource; }

    void setRasterVisibility(bool visible); // repaints
    bool isRasterVisible() const { return showRasters; }
    bool isWMSVisible() const { return showWMS; }
    void setWMSVisibility(bool visible); // repaints
    int getViewId() const { return viewId; }

    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    ModelProviderPtr modelProvider; // null while no model subsystem is installed

private:
    void render(bool redrawPreviews) { m_host->requestFullRender(viewId, redrawPreviews); }
    void sendColorSource();

    QSet<quint16> visibleClasses;
    ExtndDisplayMode cloudDisplayMode = EDM_RGB;
    ExtndDisplayMode modelDisplayMode = EDM_NONE;
    ModelColorSource modelColorSource;
    QSet<quint16> modelVisibleClasses;
    double maxSideLength = 0.0;
    bool showWMS = true;
    bool showRasters = true;
    int viewId;
    IDisplayOptionsHost* m_host;
    mutable QMutex m_cloudMutex; // guards visibleClasses and cloudDisplayMode
};
