/*
 * Builds a real project panel for each test and puts doubles around it, so a test drives the panel
 * and then reads what the doubles wrote down. The panel gets them through services(), while the
 * project in appstate puts its discard questions to the shell directly. An edit made with
 * shell.edit() travels through cloudChanged into the panel, and discardEdits() sends the opposite
 * change the same way. Since appstate is global, SetUp() points it at the scratch directory and
 * empties the project, and TearDown() destroys the panel before it empties the lists and puts the
 * saved values back.
 */
#pragma once
// A project panel over the application state's lists with fake cloud files, a recording
// window, scripted dialogs, a recording notifier and view manager, and a property
// inspector dock of its own. Files the tests open are made in a scratch directory, which
// also holds the cache and the user's data directory.
#include "../Settings/FakeDataFiles.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingViewManager.h"

#include "ProjectManager/Dialogs/CloudExportDialog.h"
#include "ProjectManager/IProjectPanelDialogs.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/PropertyInspectors/CloudInspector.h"
#include "ProjectManager/PropertyInspectors/IPropertyInspectorHost.h"
#include "ProjectManager/PropertyInspectors/PropertyInspectorWidget.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "Settings/ViewerState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Plays two parts, the window around the panel and the one the project asks before it discards
// work. Both write to the same list, so a test can also check the order between a question and the
// calls that follow it.
class RecordingPanelShell : public IProjectPanelShell, public IDiscardAsker {
public:
    // Each entry is a word and its arguments parted by blanks, with a bool as 1 or 0:
    // redrawViews(false) gives "redraw 0".
    QStringList calls;
    // The class editor's files with edits. As the real editor does, it tells the panel of
    // every change of them (`cloudChanged`, set by the fixture).
    QSet<QString> editedFiles;
    std::function<void(const QString&, bool)> cloudChanged;
    // The name is the cloud's path as pathOf() returns it. It is put in the set before the
    // callback runs, so whoever is told already finds the edit there.
    void edit(const QString& name)
    {
        editedFiles << name;
        if (cloudChanged)
            cloudChanged(name, true);
    }

    void fitAllViews() override { calls << "fitAll"; }
    void fitViewsToClouds() override { calls << "fitClouds"; }
    void redrawViews(bool rebuild) override { calls << QString("redraw %1").arg(rebuild); }
    void startChooseViewport() override { calls << "chooseViewport"; }
    void statusMessage(const QString& text) override { calls << "message " + text; }
    void statusPoints(qint64 points) override { calls << QString("points %1").arg(points); }
    void setDedicatedColorToProvider(const QString& name, const QColor& c) override
    {
        calls << "color " + name + " " + c.name();
    }
    void closeMissionWindows() override { calls << "closeMissionWindows"; }
    void setTrajectoryControlsEnabled(bool on) override { calls << QString("trajectoryControls %1").arg(on); }
    void discardEdits(const QString& name) override
    {
        calls << "discard " + name;
        // remove() is true just when the name was in the set, so a discard for a cloud without
        // edits is recorded but reports no change.
        if (editedFiles.remove(name) && cloudChanged)
            cloudChanged(name, false);
    }
    // The name stays in editedFiles: a save is recorded here but does not end the edits.
    void saveEdits(const QString& name) override { calls << "save " + name; }
    // The project's question before work is thrown away: recorded, answered by `mayDiscard`.
    bool askDiscard(DiscardingAction action, const QString& name, const DiscardQuestion& question) override
    {
        // The action goes in as its number. A question without a name leaves the entry ending in a
        // blank, which a test has to expect in its string.
        calls << QString("mayDiscard %1 %2").arg(int(action)).arg(name);
        questions << question.title + "|" + question.text;
        return mayDiscard;
    }
    bool mayDiscard = true;
    QStringList questions; // "title|text" of each question asked
    // The number of views is the length of rasterShown, so a test has no views until it fills that
    // list.
    int viewCount() const override { return int(rasterShown.size()); }
    // View ids start at 1 and the list at 0: view 2 is rasterShown[1]. An id out of range reads as
    // hidden here, but the setter below indexes the list directly and needs a view that exists.
    bool isRasterVisibleInView(int viewId) const override { return rasterShown.value(viewId - 1); }
    void setRasterVisibleInView(int viewId, bool visible) override
    {
        calls << QString("rasterVisible %1 %2").arg(viewId).arg(visible);
        rasterShown[viewId - 1] = visible;
    }
    void zoomAllViewsToBox(const SDoubleBBox&) override { calls << "zoomToBox"; }

    QList<bool> rasterShown; // raster display of views 1, 2, ...
};

// Answers at once from its fields, without opening a window, so a test sets them before it
// triggers the action. Questions are answered yes and exports accepted by default, while the
// optional answers start with no value, as from a cancelled dialog.
class ScriptedPanelDialogs : public IProjectPanelDialogs {
public:
    QStringList filesToOpen;
    QStringList questions; // "title|text"
    // Gets the text without the title, so a test that answers questions differently has to tell
    // them apart by their wording.
    std::function<bool(const QString& text)> answer = [](const QString&) { return true; };
    // Taken from the front, one for each error. When the list runs out the answer is Yes: with two
    // answers listed, the third error gets Yes.
    QList<ReadErrorAnswer> readErrorAnswers;
    QStringList readErrors; // "text|more"
    std::function<bool(CloudExportDialog&)> exportOptions = [](CloudExportDialog&) { return true; };
    std::optional<QString> destination;
    QString chosenSuffix = "las";
    QStringList propertiesShown;
    int cacheManagerRuns = 0;
    std::optional<QString> textAnswer;   // a new group's name
    std::optional<QString> renameAnswer; // a marker's new name
    QStringList renameAsked;
    std::optional<QString> saveFile;     // where markers are saved
    QString saveSuffix;                  // the filter chosen there (empty: the first)

    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override
    {
        return filesToOpen;
    }
    bool question(QWidget*, const QString& title, const QString& text) override
    {
        questions << title + "|" + text;
        return answer(text);
    }
    // The WMS source dialog: accepted with `wmsSource`, cancelled without one.
    std::optional<wmssourcedef> wmsSource;
    std::optional<wmssourcedef> editWmsSource(QWidget*, const wmssourcedef*) override { return wmsSource; }
    ReadErrorAnswer readError(QWidget*, const QString& text, bool more) override
    {
        readErrors << text + "|" + (more ? "more" : "last");
        return readErrorAnswers.isEmpty() ? ReadErrorAnswer::Yes : readErrorAnswers.takeFirst();
    }
    bool execCloudExport(CloudExportDialog& dialog) override { return exportOptions(dialog); }
    std::optional<QString> getExportDestination(QWidget*, bool, const QString&, QString& suffix) override
    {
        // Written even when there is no destination, so the caller's suffix changes on a cancelled
        // export as well.
        suffix = chosenSuffix;
        return destination;
    }
    void execCacheManager(CacheManagerDialog&) override { ++cacheManagerRuns; }
    std::optional<QString> getText(QWidget*, const QString&, const QString&) override { return textAnswer; }
    std::optional<QString> askMarkerName(QWidget*, const QString& current) override
    {
        renameAsked << current;
        return renameAnswer;
    }
    std::optional<QString> getSaveFileName(QWidget*, const QString&, QString& suffix) override
    {
        if (!saveSuffix.isEmpty())
            suffix = saveSuffix;
        return saveFile;
    }
    bool showCloudProperties(QWidget*, const SCloudProperties& cloud) override
    {
        propertiesShown << cloud.fileName;
        return true;
    }
};

// Registers itself as the one host of the inspectors for as long as it lives. The constructor body
// runs after the dock is built and the destructor body before the dock goes, so the registered
// host has a live dock throughout.
class FakeInspectorHost : public IPropertyInspectorHost {
public:
    PropertyInspectorWidget dock;
    FakeInspectorHost() { PropertyInspector::setHost(this); }
    ~FakeInspectorHost() override { PropertyInspector::setHost(nullptr); }
    PropertyInspectorWidget* propertyInspectorWidget() override { return &dock; }
    void setDockWidgetOnTop(QDockWidget*) override {}
};

// The order of the members matters: they are destroyed in reverse, so the panel goes before the
// doubles it points to, and scopedFiles before the factory whose address it holds.
class PanelFixture : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    FakeFileFactory files;
    ScopedFileFactory scopedFiles{&files};
    RecordingPanelShell shell;
    RecordingNotifier notifier;
    RecordingViewManager views;
    FakeInspectorHost inspectorHost;
    ScriptedPanelDialogs dialogs;
    // These are read while the fixture is constructed, before SetUp() overwrites the paths. Saved
    // any later they would hold the scratch paths, and TearDown() would restore those.
    QString savedCacheDir = appstate.app_cache_dir;
    QString savedHome = appstate.userHomeDirPath;
    QString savedAppDir = appstate.getApplicationDirPath();
    std::unique_ptr<ProjectManagerWidget> panel;
    QStringList messages; // pmMessage

    void SetUp() override
    {
        // The paths are switched before the panel is built, so its constructor already works with
        // the scratch directory and not with the user's.
        appstate.app_cache_dir = scratch.filePath("cache");
        appstate.userHomeDirPath = scratch.filePath("home");
        QDir().mkpath(appstate.app_cache_dir);
        QDir().mkpath(appstate.userHomeDirPath);
        appstate.coordInfo.Reset();
        appstate.project.clear();
        appstate.project.setAsker(&shell);
        panel = std::make_unique<ProjectManagerWidget>(services());
        // Set after the panel exists, because the lambda goes through the fixture's panel pointer.
        // This closes the loop by which edits in the shell become known to the project.
        shell.cloudChanged = [this](const QString& name, bool changed) { panel->setCloudChanged(name, changed); };
        QObject::connect(panel.get(), &ProjectManagerWidget::pmMessage, [this](QString m) { messages << m; });
    }
    void TearDown() override
    {
        // The panel goes first, so that no view or model of it is left while the lists beneath are
        // emptied.
        panel.reset();
        // The project outlives the fixture and must not keep a pointer to the shell, which is
        // destroyed with it.
        appstate.project.setAsker(nullptr);
        appstate.project.clear();
        for (ListEntries* list : {&appstate.LASfiles, &appstate.srvDownloads, &appstate.IMGfiles})
            while (list->count() > 0)
                list->Remove(list->count() - 1);
        // Events still queued get their turn here, while the paths point at the scratch directory,
        // and not in the next test.
        QCoreApplication::processEvents();
        appstate.app_cache_dir = savedCacheDir;
        appstate.userHomeDirPath = savedHome;
        appstate.setApplicationDirPath(savedAppDir);
        appstate.autoscaleElevation = false;
        appstate.coordInfo.Reset();
    }

    ProjectPanelServices services()
    {
        ProjectPanelServices s;
        s.shell = &shell;
        s.notifier = &notifier;
        s.views = &views;
        s.inspectorHost = &inspectorHost;
        s.dialogs = &dialogs;
        return s;
    }

    treeModel& model() { return *panel->model(); }
    velkorEntries* clouds() { return model().lasEntries; }

    // An existing file of that name in the scratch directory, with the given cloud data.
    QString makeFile(const QString& name, FakeCloudData data = {})
    {
        // The one byte just makes the file exist; what the cloud holds comes from cloudData,
        // looked up by this full path. QFile creates no folders, so a name with a folder in it
        // needs that folder made first.
        const QString path = scratch.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        files.cloudData.insert(path, data);
        return path;
    }
    // A cloud added through the panel; ready unless told otherwise.
    velkorEntry* addCloud(const QString& name, FakeCloudData data = {}, bool ready = true)
    {
        const QString path = makeFile(name, data);
        panel->addLAS(path);
        // Relies on a new cloud being listed as the last row of its group.
        velkorEntry* e = clouds()->child(clouds()->childCount() - 1);
        if (ready)
            panel->addLASConverted(path);
        return e;
    }
    static FakeCloudData cloud(quint64 points, SDoubleBBox box = makeBox(0, 0, 0, 10, 10, 5))
    {
        FakeCloudData d;
        d.points = points;
        d.box = box;
        return d;
    }
    // The path must already be in files.clouds, since the pointer found is dereferenced unchecked.
    FakeCloudFile& fileOf(node* n) { return *files.clouds.value(pathOf(n)); }
    static QString pathOf(node* n) { return n->data(velkorEntry::pureNameCol).toString(); }

    QModelIndex indexOf(node* n) { return model().indexOf(n); }
    // Clears and then adds row by row, so the panel sees a selection change at each step and not
    // one for the whole set.
    void select(std::initializer_list<node*> nodes)
    {
        QItemSelectionModel* s = panel->projectView()->selectionModel();
        s->clearSelection();
        for (node* n : nodes)
            s->select(indexOf(n), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The first node becomes the current row; NoUpdate keeps this from altering the selection
        // just made.
        if (nodes.size() > 0)
            s->setCurrentIndex(indexOf(*nodes.begin()), QItemSelectionModel::NoUpdate);
    }
    // Counts the panel's own questions. Those the project asks before discarding work are in
    // shell.questions.
    int questionsAsked() const { return int(dialogs.questions.size()); }
};
