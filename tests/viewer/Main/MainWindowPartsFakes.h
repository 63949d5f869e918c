/*
 * Lets one object stand behind the interfaces the window calls and writes most of those calls as
 * short texts into a single list, so a test can compare what was reached and in which order. A
 * test hands the result of all() to the window, triggers actions, then reads the list. Some calls
 * also return or keep something real: plain dialogs, small photo and video windows, a combo box, a
 * marker count and callbacks the test can set or fire.
 */
#pragma once
// Recording stand-ins of the parts of later subsystems that the window's actions reach.
#include "Main/IWindowParts.h"

#include "Commands/IZoomRectTopViewSender.h"
#include "Server/IServerAreaRequests.h"

#include <QComboBox>
#include <QDialog>
#include <QMap>
#include <QStringList>

#include <memory>
#include <stdexcept>

// Holds a QComboBox by value, so a QApplication must exist before an instance is built, and the
// instance cannot be copied.
class RecordingParts : public IWindowTools,
                       public IMarkerTools,
                       public ISectionTools,
                       public IMarkerList,
                       public ICrossSectionDock,
                       public IMissionView,
                       public ISettingsDialogFactory,
                       public IDensityDialogFactory,
                       public IMediaWindowFactory,
                       public IServerAreaRequests,
                       public IZoomRectTopViewSender {
public:
    // IWindowTools
    void distance3D() override { calls << "distance3D"; }
    void area2D() override { calls << "area2D"; }

    // IMarkerTools
    void pointMarker() override { calls << "pointMarker"; }
    void lineMarker() override { calls << "lineMarker"; }
    void shapeMarker() override { calls << "shapeMarker"; }
    void circleMarker() override { calls << "circleMarker"; }
    void dzMarker() override { calls << "dzMarker"; }
    void deleteMarker() override { calls << "deleteMarker"; }
    // The entry is "rename", not the method's name; expectations must use that text.
    void startRenameFunction() override { calls << "rename"; }
    // The flag is written as a number: true gives "trajectory:1", false "trajectory:0".
    void showDataOnTrajectoryPoint(bool active) override { calls << QStringLiteral("trajectory:%1").arg(active); }
    void ShowDataOnTrajectory() override { calls << "ShowDataOnTrajectory"; }

    // ISectionTools
    void crossProfile() override { calls << "crossProfile"; }
    void brokenCrossProfile() override { calls << "brokenCrossProfile"; }
    void editClippingBox() override { calls << "editClippingBox"; }

    // IMarkerList
    int getCount() const override { return markers; }
    void DeleteAll() override
    {
        // The count drops to zero as well, so a getCount() after this call sees an empty list.
        calls << "DeleteAll";
        markers = 0;
    }

    // ICrossSectionDock
    void moveClick(const QString& direction) override { calls << "move:" + direction; }
    // The combo box stays a member of this object; a caller must not delete it.
    QComboBox* getComboDestView() override { return &destViews; }
    // Logs the index selected at the time of the call; with no items in the combo box that is
    // "changeViewportData:-1".
    void changeViewportData() override { calls << QStringLiteral("changeViewportData:%1").arg(destViews.currentIndex()); }
    void setAction(QAction*) override { calls << "setAction"; }

    // IMissionView
    void processMissionView(const CVector3d& p, const CVector3d&, bool photosOnly) override
    {
        // Only the x of the first vector and the flag are kept: x = 10 with photosOnly true gives
        // "processMissionView:10:1".
        calls << QStringLiteral("processMissionView:%1:%2").arg(p.m_X).arg(photosOnly);
    }
    void processMissionView_Update(const CVector3d& p, const CVector3d&, bool photosOnly) override
    {
        calls << QStringLiteral("processMissionView_Update:%1:%2").arg(p.m_X).arg(photosOnly);
    }

    // The dialog factories: the dialogs are plain ones, named for the scripted runs.
    std::unique_ptr<QDialog> createSettingsDialog(QWidget* parent) override { return named(parent, "Settings"); }
    void applySettings(QDialog&) override
    {
        calls << "applySettings";
        // The hook is optional and runs after the entry is written, so whatever it triggers is
        // listed behind "applySettings".
        if (onApplySettings)
            onApplySettings();
    }
    std::unique_ptr<QDialog> createDensityDialog(QWidget* parent) override { return named(parent, "Density"); }
    void saveDensityConfig(QDialog&) override { calls << "saveDensityConfig"; }
    QDialog* createPointCloudOptionsDialog(QWidget* parent) override
    {
        calls << "createPointCloudOptionsDialog";
        auto* dialog = new QDialog(parent);
        // The dialog deletes itself when closed, so the raw pointer must not be put in an owning
        // smart pointer or used after closing.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        return dialog;
    }

    // IMediaWindowFactory
    class Photo : public QWidget, public IPhotoWindow {
    public:
        // Qt::Window keeps the widget a top-level window although it has a parent, which still
        // deletes it.
        Photo(QWidget* parent, RecordingParts& parts) : QWidget(parent, Qt::Window), parts(parts) {}
        QWidget* widget() override { return this; }
        void viewPhoto(const QString& file, int x, int y, int w, int h) override
        {
            // The throw comes before the entry is written: a name containing "broken" leaves
            // "photo:" from the creation but no "viewPhoto:".
            if (file.contains("broken"))
                throw std::runtime_error("Cannot read the picture " + file.toStdString());
            parts.calls << QStringLiteral("viewPhoto:%1,%2,%3,%4").arg(x).arg(y).arg(w).arg(h);
        }
        RecordingParts& parts;
    };
    class Video : public QWidget, public IVideoWindow {
    public:
        Video(QWidget* parent, RecordingParts& parts) : QWidget(parent, Qt::Window), parts(parts) {}
        QWidget* widget() override { return this; }
        void viewMovie() override { parts.calls << "viewMovie"; }
        RecordingParts& parts;
    };
    IPhotoWindow* createPhotoWindow(QWidget* parent, const QString& file) override
    {
        calls << "photo:" + file;
        return new Photo(parent, *this);
    }
    IVideoWindow* createVideoWindow(QWidget* parent, const QString& movie, std::function<void()> update) override
    {
        calls << "video:" + movie;
        // Kept so that a test can fire the window's update itself; a later video window replaces
        // the callback of the earlier one.
        updateView = std::move(update);
        return new Video(parent, *this);
    }

    // IServerAreaRequests
    void emitSetRequestArea(const QString& name, const SDoubleBBox& box, const QString& connectionId,
                            const QString& currentProject, const QString& ovNr) override
    {
        // The four texts fill %1 to %4 in one call and the numbers follow in order. Fixed notation
        // with one decimal keeps large coordinates readable: 5481000 becomes "5481000.0", not an
        // exponent.
        calls << QStringLiteral("request:%1:%2:%3:%4:%5,%6,%7,%8")
                     .arg(name, connectionId, currentProject, ovNr)
                     .arg(box.m_XMin, 0, 'f', 1)
                     .arg(box.m_XMax, 0, 'f', 1)
                     .arg(box.m_YMin, 0, 'f', 1)
                     .arg(box.m_ZMax, 0, 'f', 1);
    }

    // IZoomRectTopViewSender
    bool sendZoomRectTopView(const QMap<QString, QString>& parameters) override
    {
        // Kept as whole maps apart from the list of calls, so the order between the two is not
        // recorded.
        sent << parameters;
        return true;
    }

    // Every pointer refers to this same object, which must therefore outlive whatever uses the
    // returned parts.
    WindowParts all()
    {
        WindowParts parts;
        parts.tools = this;
        parts.markerTools = this;
        parts.markers = this;
        parts.crossSection = this;
        parts.sectionTools = this;
        parts.mission = this;
        parts.settingsDialogs = this;
        parts.densityDialogs = this;
        parts.media = this;
        parts.server = this;
        parts.commandLink = this;
        return parts;
    }

    QStringList calls;
    // A test sets this to choose what getCount() reports.
    int markers = 0;
    QComboBox destViews;
    std::function<void()> onApplySettings;
    std::function<void()> updateView;
    QList<QMap<QString, QString>> sent;

private:
    // The dialog has both a parent and a unique_ptr; the pointer must be released or destroyed
    // before the parent, or the dialog would be deleted twice.
    static std::unique_ptr<QDialog> named(QWidget* parent, const char* name)
    {
        auto dialog = std::make_unique<QDialog>(parent);
        dialog->setObjectName(QLatin1String(name));
        return dialog;
    }
};
