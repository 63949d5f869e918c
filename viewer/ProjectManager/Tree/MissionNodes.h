#pragma once
// The loaded mission in the project tree, below the "Mission" group: the header, every
// camera with its calibration and pictures, the videos, and every trajectory with its
// tracks and a sample of their points, all read-only. The check boxes of the mission,
// camera, trajectory and track rows switch the drawing of those objects (and, on the
// mission row, of the photo footprints); a picture row opens its picture in a photo window
// and a video row its video. The nodes point into the application's mission, which
// outlives them. GUI thread only.
#include "ProjectManager/Tree/node.h"

#include "Missions/Mission.h"

#include <memory>

class IMissionTreeHost;
class photowindows;

// A read-only row: its name and a value text.
class missionsNode : public node {
    Q_OBJECT
public:
    missionsNode(const QString& nm, const QString& value, node* parent);
    QVariant data(int column) override;
    bool setData(int column, const QVariant& value) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    int columnCount() override { return 3; }
    QString getType() override { return QStringLiteral("mission_node"); }
    commonDelegate* getDelegate(QWidget*) override { return nullptr; }
    // Checked or not by the own flag without children; else by the children's states.
    int getSelectionType();
    // What a tick does to this node and the rows below it (flags and the bound objects),
    // without repainting or telling the panel: setData does those once for the whole tick.
    virtual void applyVisible(bool v);

    QString internalValue;

protected:
    IMissionTreeHost* missionHost() const;
    // Repaints this row, the rows below it and the rows above it.
    void repaint();
    // A tick of a row whose objects are drawn: applied, repainted, and the overlays made
    // again.
    bool tickDrawn(bool v);
};

// The rows below `n` take the tick (each mission row by its own rule).
void applyVisibleToChildren(node* n, bool v);

// A row whose check box is the visibility of the object it is bound to (a camera, a
// trajectory, a track): a tick sets the object's visibility and the rows below, repaints
// and has the overlays made again.
template <class T>
class boundMissionNode : public missionsNode {
public:
    boundMissionNode(const QString& nm, const QString& value, node* parent, T* bound)
        : missionsNode(nm, value, parent), bound(bound)
    {
    }
    bool setData(int column, const QVariant& value) override;
    void applyVisible(bool v) override;
    void setNodeVisible(bool value) override;
    T* bound;
};

// A camera or a track: ticking it on also ticks the row above.
template <class T>
class templateMissionNode : public boundMissionNode<T> {
public:
    using boundMissionNode<T>::boundMissionNode;
    void applyVisible(bool v) override;
};

template <class T>
class trajectoryNode : public boundMissionNode<T> {
public:
    using boundMissionNode<T>::boundMissionNode;
    QVariant data(int column) override;
    QPixmap getIcon() override { return node::treeIcon("trajectory.png"); }
    bool getBoundingBox(SDoubleBBox& box) override;
};

class photoMissionsNode : public missionsNode {
    Q_OBJECT
public:
    photoMissionsNode(const QString& value, node* parent, const CameraInfo* camera);
    QMenu* createMenu(QWidget* parentWindow) override;
    QString getType() override { return QStringLiteral("foto_mission_node"); }
    void customAction(QString action) override;
    QPixmap getIcon() override { return treeIcon("photo.png"); }
    // Opens the picture in a new photo window of the mission node's list.
    void getFotoWindow();
    // Where the picture is looked for: the mission's directory, the camera's first
    // directory and the name; else the camera's directories with the extension fitted.
    QString picturePath() const;

private:
    const CameraInfo* m_camera;
};

class videoMissionsNode : public missionsNode {
    Q_OBJECT
public:
    videoMissionsNode(const QString& value, node* parent) : missionsNode(QStringLiteral("Video"), value, parent) {}
    QMenu* createMenu(QWidget* parentWindow) override;
    QString getType() override { return QStringLiteral("video_mission_node"); }
    void customAction(QString action) override;
    QPixmap getIcon() override { return treeIcon("video.png"); }
    void getVideoWindow();
};

class velkorMission : public node {
    Q_OBJECT
public:
    // Below the mission group `parent`; entered into it (and announced) by populateMission.
    explicit velkorMission(node* parent);
    ~velkorMission() override;

    // Binds the mission and builds the whole subtree, then enters the group.
    void populateMission(Mission* mis);
    QVariant data(int column) override;
    bool setData(int column, const QVariant& value) override;
    QList<QVariant> getFullData() override { return {}; }
    void setFullData(QList<QVariant> params) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    // "Show data on trajectory point" and "Send coords" go to the panel.
    void customAction(QString action) override;
    int columnCount() override { return 2; }
    QString getType() override { return QStringLiteral("velkor_mission"); }
    bool getBoundingBox(SDoubleBBox& box) override;
    commonDelegate* getDelegate(QWidget*) override { return nullptr; }
    int getSelectionType();
    void clearMission();
    photowindows& photoList() { return *photos; }
    Mission* mission() const { return miso; }

private:
    void addTrajectory(sbetTrajectory& t, long number);
    void addTrajectory(trjTrajectory& t, long number);

    std::unique_ptr<photowindows> photos;
    Mission* miso = nullptr;
};
