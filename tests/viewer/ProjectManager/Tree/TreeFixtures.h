/*
 * Builds a complete treeModel for a test, with fakes standing in for files, host and dialogs. A
 * test fills the lists through helpers such as addCloud and reads the result back through the
 * model's own roles. The fakes note what they were asked in plain lists that the test compares
 * afterwards. The dialog factory is registered through a static setter, so one recording factory
 * at a time can be in use.
 */
#pragma once
// A project tree over lists of its own, with fake file objects, a recording panel and a
// recording dialog factory; the model is checked by QAbstractItemModelTester throughout.
#include "../../Settings/FakeDataFiles.h"

#include "ProjectManager/Tree/INodeDialogFactory.h"
#include "ProjectManager/Tree/IProjectTreeHost.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/VexalServerEntries.h"
#include "ProjectManager/Tree/VexalServerEntry.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "ProjectManager/Tree/velkorSrc.h"
#include "ProjectManager/Tree/velkorSrcList.h"
#include "Server/VexalServerConnectionInfos.h"
#include "Settings/ListEntries.h"
#include "Settings/SrcEntries.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

// Writes the calls into one list, so a test can check their order and number as well as their
// kind.
class FakeTreeHost : public IProjectTreeHost {
public:
    QStringList calls;
    void showEmptyPropertyInspector() override { calls << "emptyInspector"; }
    void refreshCloudProperties() override { calls << "cloudProperties"; }
    void missionRemoved() override { calls << "missionRemoved"; }
};

// Records which dialog each node asked for and hands back none.
class RecordingDialogFactory : public INodeDialogFactory {
public:
    QList<NodeDialogKind> kinds;
    RecordingDialogFactory() { node::setDialogFactory(this); }
    // Clears the static pointer, so that no node can reach a factory that is gone.
    ~RecordingDialogFactory() override { node::setDialogFactory(nullptr); }
    commonDelegate* create(NodeDialogKind kind, QWidget*) override
    {
        kinds << kind;
        return nullptr;
    }
};

// The entries of a menu, separators as empty texts.
inline QStringList menuTexts(node* n)
{
    // The caller owns the menu; the texts are copied out before it is destroyed with its actions.
    std::unique_ptr<QMenu> menu(n->createMenu(nullptr));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QString() : a->text());
    return texts;
}

inline QImage treeIconImage(const char* name)
{
    // QPixmap has no equality comparison, so icons are compared as images.
    return QPixmap(QStringLiteral(":/icons/styles/tlo_ciemne/treeIcons/") + name).toImage();
}

inline FakeCloudData cloudWithBox(const SDoubleBBox& box)
{
    FakeCloudData d;
    d.box = box;
    return d;
}

inline void processQueued()
{
    QCoreApplication::processEvents();
}

// Member order matters: the lists and fakes are built before the model that refers to them and
// destroyed after it, and the tester, declared last, goes first.
class TreeFixture : public ::testing::Test {
protected:
    FakeFileFactory files;
    ScopedFileFactory scopedFiles{&files};
    ListEntries clouds, downloads, rasters;
    SrcEntries wms;
    VexalServerConnectionInfos connections;
    FakeTreeHost host;
    RecordingDialogFactory dialogs;
    treeModel model{host, ProjectTreeLists{&clouds, &downloads, &rasters, &wms, &connections}};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // A cloud shown in `views` (ids 1 to 4) once it is ready.
    velkorEntry* addCloud(const QString& path, bool ready = true)
    {
        // Registered before the entry is added, so the fake data is there whenever the path is
        // looked up.
        files.cloudData.insert(path, cloudWithBox(makeBox(0, 0, 0, 10, 10, 5)));
        EXPECT_TRUE(model.lasEntries->addChild(new ListEntry(path)));
        // Relies on addChild appending: the new entry is the last child.
        velkorEntry* e = model.lasEntries->child(model.lasEntries->childCount() - 1);
        e->setReady(ready);
        return e;
    }
    // The path must belong to a cloud the factory has made, as the looked-up pointer is
    // dereferenced unchecked.
    FakeCloudFile& cloudOf(const QString& path) { return *files.clouds.value(path); }
    QModelIndex indexOf(node* n) { return model.indexOf(n); }
    // A missing check state converts to 0 and so reads as Unchecked.
    Qt::CheckState checkOf(node* n) { return Qt::CheckState(model.data(indexOf(n), Qt::CheckStateRole).toInt()); }
    QString textOf(node* n) { return model.data(indexOf(n), Qt::DisplayRole).toString(); }

    static SrcEntry* source(const QString& name, double x0 = 0, double y0 = 0, double x1 = 1, double y1 = 1)
    {
        wmssourcedef def;
        def.name = name;
        def.srs.name = "EPSG:0";
        def.srs.minx = x0;
        def.srs.miny = y0;
        def.srs.maxx = x1;
        def.srs.maxy = y1;
        return new SrcEntry(def);
    }
    // connection("A") gets the id "id-A", the name "A" and the text "h;1;u;p;prj;0;0#1#0#1#0#1".
    static VexalServerConnectionInfo* connection(const QString& name, const QString& box = "0#1#0#1#0#1")
    {
        return new VexalServerConnectionInfo("id-" + name, name, "h;1;u;p;prj;0;" + box);
    }
};
