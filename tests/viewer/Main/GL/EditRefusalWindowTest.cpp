// Class edits the cache on disk cannot keep, in the real main window on the test command's
// virtual display: with the cache's file system out of inodes, made read-only while the cloud
// is open, or under a file-size limit below its cubes. An edit whose cache cannot be marked
// as edited is refused before a byte of it changes, by a box naming the cloud and the
// system's reason; Undo of an earlier edit is refused the same way and stays, and so is one
// across two clouds, leaving the other cloud's marker as it was. A disk that fills after the
// marker is made gets the cubes' earlier classes back, and the edit is refused. A write the
// cubes or Save edition refuse names the file and the system's reason ("File too large"),
// never "Unknown error" or the class that wrote. The small file systems are tmpfs mounts of
// the test's own (root only);
// without root the read-only cache is a folder without write permission. Skips without a
// display.
#include "CloudsAdded.h"
#include "CodeNames.h"
#include "CubeTimes.h"
#include "GeneratedSurvey.h"
#include "GroundToBuilding.h"
#include "NeedsDisplay.h"
#include "RealWindow.h"

#include "Main/StatusListModel.h"
#include "Main/WindowEditor.h"
#include "PointsConversion/CloudFile.h"
#include "PointsSelection/RectArea.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Widgets/ElidedLabel.h"
#include "support/FileSizeLimit.h"
#include "support/SystemErrorText.h"
#include "support/WaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QListView>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace {

class KeptBoxes : public UnattendedDialogs {
public:
    void message(QWidget*, MessageKind, const QString& title, const QString& text) override
    {
        messages << title + "|" + text;
    }
    // A dialog the window runs is handed to `onExec` (the test drives it) and then cancelled.
    int exec(QDialog& dialog) override
    {
        if (onExec)
            onExec(dialog);
        return UnattendedDialogs::exec(dialog);
    }
    QStringList messages;
    std::function<void(QDialog&)> onExec;
};

// A tmpfs of `inodes` files mounted at `folder` for the object's life; mounted() false where
// this process may not mount (not root, or a container without the right).
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, int inodes) : m_folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        // Room as the viewer asks for before it builds a cache (lowDiskSpaceGB); tmpfs takes memory only as files are written.
        const QByteArray options = "size=6g,nr_inodes=" + QByteArray::number(inodes);
        m_mounted = ::geteuid() == 0 && ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return m_mounted; }
    bool remount(bool readOnly) const
    {
        return ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
    }
    // Shrinks the file system to what it holds and `pages` pages more (0: back to its room).
    bool leaveRoom(int pages) const
    {
        struct statvfs now {};
        if (::statvfs(m_folder.constData(), &now) != 0)
            return false;
        const QByteArray size = pages == 0
            ? QByteArray("size=6g")
            : "size=" + QByteArray::number(quint64(now.f_blocks - now.f_bfree + quint64(pages)) * now.f_frsize);
        return ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_REMOUNT, size.constData()) == 0;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};


// The window with one survey open, its cache under `cacheFolder`, from above by class, the
// editor turning ground into building.
struct EditWindow : RealWindow {
    EditWindow(const QString& home, const QString& survey, KeptBoxes* boxes, const QStringList& others = {})
        : RealWindow(home, boxes), las(survey)
    {
        for (const QString& cloud : QStringList{las} + others) {
            bool warn = true;
            window->openCloud(cloud, warn, 0, 1);
        }
        VX_EXPECT_WITHIN(180000, cloudsAdded(*window, int(others.size()) + 1))
            << boxes->messages.join('\n').toStdString() << window->statusHistory().join('\n').toStdString();
        box = lookFromAboveByClass();
        editor().setRules(&rules);
        auto* cloud = dynamic_cast<const CloudFile*>(appstate.LASfiles.getListEntry(las)->cloudFile.get());
        cacheBase = cloud ? cloud->internalNameXYZ : QString();
    }
    ~EditWindow() { window->getProjectMngr()->clearTree(); }
    Editor& editor() { return dynamic_cast<WindowEditor&>(window->getEditorPtr()).editor(); }
    // The whole survey, drawn in view 1's camera space.
    void editAll()
    {
        editor().executeCurrentFunction(1, dragAreaAround());
    }
    QString said() const { return window->findChild<ElidedLabel*>("panelMessageLabel")->wholeText(); }
    bool edited() const { return appstate.LASfiles.getListEntry(las)->hasChanged(); }

    QString las;
    QString cacheBase;
    GroundToBuilding rules;
};

// A folder made read-only in place for the object's life (a read-only bind mount of itself);
// made() false where this process may not mount.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        m_bound = ::geteuid() == 0 && ::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) == 0;
        m_made = m_bound
            && ::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_bound)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool made() const { return m_made; }

private:
    QByteArray m_folder;
    bool m_bound = false;
    bool m_made = false;
};

// Ground into a class the generated survey holds nowhere: its cache's class list must take it.
class GroundToUnusedClass : public GroundToBuilding {
public:
    ClassCode getOutClass() const override { return 20; }
};

// Fills the file system of `folder` with empty files until it takes no more; how many.
int useUpInodes(const QString& folder)
{
    QDir().mkpath(folder);
    int made = 0;
    for (;; ++made) {
        QFile f(folder + "/" + QString::number(made));
        if (!f.open(QIODevice::WriteOnly))
            return made;
    }
}

} // namespace

TEST(EditRefusalWindow, AnEditWhoseCacheCannotBeMarkedIsRefusedWithTheReasonAndNothingChanges)
{
    VX_SKIP_WITHOUT_GL();
    const SurveyFolder surveyed(40000);
    const QString& las = surveyed.survey;
    const QString& cacheFolder = surveyed.cache;
    SmallFileSystem small(cacheFolder, 4000);
    appstate.app_cache_dir = cacheFolder;
    KeptBoxes boxes;
    EditWindow run(surveyed.home, las, &boxes);
    ASSERT_TRUE(run.exposed);
    ASSERT_FALSE(run.cacheBase.isEmpty());
    const QImage before = run.settledFrame();
    const QMap<QString, qint64> cubes = cubeTimes(run.cacheBase);
    ASSERT_FALSE(cubes.isEmpty());
    const QString folder = QFileInfo(run.cacheBase).absolutePath();
    boxes.messages.clear();

    // The refusal names the cloud, the cache's folder and the system's reason; the cubes, the
    // picture and the cloud's state stay, and no step is recorded.
    const auto refusedWith = [&](int error) {
        SCOPED_TRACE(vxtest::systemErrorText(error).toStdString());
        boxes.messages.clear();
        const int steps = run.editor().controller().undoCount();
        run.editAll();
        ASSERT_EQ(boxes.messages.size(), 1) << boxes.messages.join('\n').toStdString();
        EXPECT_EQ(boxes.messages[0].toStdString(),
                  ("Warning|The edit of " + las + " is refused: its cache in " + folder
                   + " cannot record that it is edited (" + vxtest::systemErrorText(error)
                   + "). Nothing of the cloud changed.")
                      .toStdString());
        EXPECT_EQ(cubeTimes(run.cacheBase), cubes) << "no cube was written";
        EXPECT_EQ(run.settledFrame(), before);
        EXPECT_FALSE(run.edited());
        EXPECT_FALSE(QFile::exists(run.cacheBase + ".edit"));
        EXPECT_EQ(run.editor().controller().undoCount(), steps);
        EXPECT_EQ(run.said(), "0 points edited");
    };

    if (small.mounted()) {
        // Out of inodes: the marker's file cannot be made.
        const QString filler = cacheFolder + "/filler";
        ASSERT_GT(useUpInodes(filler), 0);
        refusedWith(ENOSPC);
        ASSERT_TRUE(QDir(filler).removeRecursively());
        // Made read-only while the cloud is open.
        ASSERT_TRUE(small.remount(true));
        refusedWith(EROFS);
        ASSERT_TRUE(small.remount(false));
    } else {
        ASSERT_EQ(::geteuid() == 0, false) << "root, yet no tmpfs could be mounted here";
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        refusedWith(EACCES);
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // With room again the edit is made and marked; an Undo the cache cannot mark then is
    // refused as well and stays to be taken.
    boxes.messages.clear();
    run.editAll();
    EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join('\n').toStdString();
    EXPECT_TRUE(run.edited());
    EXPECT_TRUE(QFile::exists(run.cacheBase + ".edit"));
    const QImage edited = run.settledFrame();
    EXPECT_NE(edited, before);
    if (!small.mounted())
        return;
    ASSERT_TRUE(small.remount(true));
    boxes.messages.clear();
    run.window->operationTollBarClick("Undo");
    EXPECT_EQ(boxes.messages.size(), 1) << boxes.messages.join('\n').toStdString();
    // Called what the user asked for: an undo, not a new edit.
    EXPECT_EQ(boxes.messages.value(0).toStdString(),
              ("Warning|The undo of " + las + " is refused: its cache in " + folder + " cannot record that it is edited ("
               + vxtest::systemErrorText(EROFS) + "). Nothing of the cloud changed; the step stays to be undone.")
                  .toStdString());
    EXPECT_EQ(run.editor().controller().undoCount(), 1) << "the step stays to be undone";
    EXPECT_EQ(run.settledFrame(), edited);
    EXPECT_TRUE(run.edited());
    ASSERT_TRUE(small.remount(false));
    run.window->operationTollBarClick("Undo");
    EXPECT_EQ(run.editor().controller().undoCount(), 0);
    EXPECT_EQ(run.settledFrame(), before);
}

// A rectangle across a survey and a text cloud, whose cache holds no point ids: the survey is
// edited, and the cloud left out is named whole in a box and in the message list, not only in
// the panel's field, which its width cuts. The cloud's folder is one word wider than the list,
// as a long name without spaces is: the list wraps it inside the word.
TEST(EditRefusalWindow, ACloudLeftOutOfAnEditIsNamedWhole)
{
    VX_SKIP_WITHOUT_GL();
    const SurveyFolder surveyed(40000);
    const QTemporaryDir& dir = surveyed.dir;
    const SampleSurveyOptions options = generatedSurveyOptions(40000);
    const QString& las = surveyed.survey;
    const QString text = dir.filePath(QString::fromUtf8(
        "pomiary mobilne/przejazd_południowy_odcinek_A17_pas_lewy_skan_surowy_po_kalibracji_nr3_2026-12-26/mobile.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(text).path()));
    {
        QByteArray lines;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                lines += QStringLiteral("%1 %2 %3 2\n")
                             .arg(options.originX + 10 + x, 0, 'f', 2)
                             .arg(options.originY + 10 + y, 0, 'f', 2)
                             .arg(300.0, 0, 'f', 2)
                             .toLatin1();
        ASSERT_TRUE(writeTextCloud(text, lines));
    }
    KeptBoxes boxes;
    EditWindow run(surveyed.home, las, &boxes, {text});
    ASSERT_TRUE(run.exposed);
    run.settledFrame();
    boxes.messages.clear();
    run.editAll();
    EXPECT_TRUE(run.edited());
    const QStringList whole = run.window->statusHistory().filter("left out, as classes are edited only in LAS and LAZ clouds (to classify a text cloud, export it to LAS and open that file): " + text);
    ASSERT_EQ(whole.size(), 1) << run.window->statusHistory().join('\n').toStdString();
    EXPECT_TRUE(whole[0].endsWith(text));
    EXPECT_EQ(boxes.messages.filter("Information|" + whole[0]).size(), 1) << boxes.messages.join('\n').toStdString();
    EXPECT_TRUE(run.said().endsWith(" points edited; 1 cloud(s) left out")) << run.said().toStdString();

    // The information line, cut to its width, holds the whole notice under the pointer; the
    // message list a click on it opens shows it whole, wrapped to the list's width.
    QLabel& line = *run.window->infoLine();
    if (line.text() != whole[0]) {
        QTextDocument tip;
        tip.setHtml(line.toolTip());
        EXPECT_EQ(tip.toPlainText(), whole[0]);
    }
    bool listed = false;
    boxes.onExec = [&](QDialog& d) {
        auto* history = qobject_cast<StatusListModel*>(&d);
        ASSERT_TRUE(history);
        history->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(history));
        QListView& list = *history->listView();
        const QModelIndexList rows =
            list.model()->match(list.model()->index(0, 0), Qt::DisplayRole, whole[0], 1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        const QRect shown = list.visualRect(rows[0]);
        EXPECT_LE(shown.right(), list.viewport()->width());
        const int needed = list.fontMetrics().horizontalAdvance(whole[0]) / std::max(list.viewport()->width(), 1) + 1;
        EXPECT_GE(shown.height(), needed * list.fontMetrics().lineSpacing()) << "every line of it shown";
        // Painted down to its last line: the row's lowest ink lies in its last line. No row is
        // current or selected, so no frame or highlight at the row's edge is taken for text.
        list.selectionModel()->clear();
        const QImage pixels = list.viewport()->grab().toImage();
        const qreal ratio = pixels.devicePixelRatio();
        const QRgb base = list.palette().color(QPalette::Base).rgb();
        int lowestInk = -1;
        for (int y = std::max(int(shown.top() * ratio), 0); y <= std::min(int(shown.bottom() * ratio), pixels.height() - 1);
             ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (pixels.pixel(x, y) != base)
                    lowestInk = int(y / ratio);
        EXPECT_GT(lowestInk, shown.top() + (needed - 1) * list.fontMetrics().lineSpacing())
            << "the last line of " << needed << " ends at " << lowestInk - shown.top() << " px of " << shown.height();
        listed = true;
        history->hide();
    };
    QTest::mouseClick(&line, Qt::LeftButton);
    EXPECT_TRUE(listed) << "a click on the line opens the message list";
}

// A write the system refuses, in words, naming the file, with no class of ours: under a
// file-size limit below the cubes' size the edit's box names the system's reason, as Save
// does; then, with an edit made, Save edition under a limit below the survey's size names the
// file and the reason once, the file stays byte for byte and the edit waits to be saved.
TEST(EditRefusalWindow, AWriteTheSystemRefusesAtTheEditOrTheSaveNamesTheFileAndTheReasonInWords)
{
    VX_SKIP_WITHOUT_GL();
    const SurveyFolder surveyed(40000);
    const QString& las = surveyed.survey;
    KeptBoxes boxes;
    EditWindow run(surveyed.home, las, &boxes);
    ASSERT_TRUE(run.exposed);
    run.settledFrame();
    boxes.messages.clear();
    {
        const vxtest::FileSizeLimit full(1000);
        ASSERT_TRUE(full.active());
        run.editAll();
    }
    QString all = boxes.messages.join('\n');
    ASSERT_FALSE(boxes.messages.isEmpty());
    EXPECT_TRUE(all.contains(vxtest::systemErrorText(EFBIG))) << all.toStdString();
    EXPECT_EQ(codeNameIn(all), QString()) << all.toStdString();
    EXPECT_TRUE(boxes.messages[0].startsWith("Error message|" + las + ": ")) << all.toStdString();

    run.editAll();
    ASSERT_TRUE(run.edited());
    QFile file(las);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    boxes.messages.clear();
    {
        const vxtest::FileSizeLimit full(before.size() / 2);
        ASSERT_TRUE(full.active());
        run.window->saveEdits(las);
    }
    all = boxes.messages.join('\n');
    ASSERT_EQ(boxes.messages.size(), 1) << all.toStdString();
    EXPECT_TRUE(all.startsWith("Error message|The classes could not be saved into " + las + ": ")) << all.toStdString();
    EXPECT_TRUE(all.contains(vxtest::systemErrorText(EFBIG))) << all.toStdString();
    EXPECT_EQ(all.count(las), 1) << all.toStdString();
    EXPECT_EQ(codeNameIn(all), QString()) << all.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == before) << "the survey is as it was";
    EXPECT_TRUE(run.edited()) << "the edit waits to be saved";
}

// The cache's disk fills once the edit's marker is made: the cubes take the new classes in
// place, and the class list, which must name the new class, finds no room. The cubes get their
// earlier classes back and the edit is refused with the system's reason; the picture, the
// cloud's state, its marker and the history are as before. With room again the edit is made.
TEST(EditRefusalWindow, AnEditWhoseCacheFillsAfterTheMarkIsPutBackAndRefused)
{
    VX_SKIP_WITHOUT_GL();
    const SurveyFolder surveyed(40000);
    const QString& las = surveyed.survey;
    const QString& cacheFolder = surveyed.cache;
    SmallFileSystem small(cacheFolder, 4000);
    if (!small.mounted())
        GTEST_SKIP() << "needs a tmpfs of its own (root)";
    appstate.app_cache_dir = cacheFolder;
    KeptBoxes boxes;
    EditWindow run(surveyed.home, las, &boxes);
    ASSERT_TRUE(run.exposed);
    GroundToUnusedClass rules;
    run.editor().setRules(&rules);
    const QImage before = run.settledFrame();
    const QString folder = QFileInfo(run.cacheBase).absolutePath();
    boxes.messages.clear();

    // One page: the marker's.
    ASSERT_TRUE(small.leaveRoom(1));
    run.editAll();
    ASSERT_EQ(boxes.messages.size(), 1) << boxes.messages.join('\n').toStdString();
    EXPECT_EQ(boxes.messages[0].toStdString(),
              ("Error message|The edit of " + las + " is refused: its cache in " + folder + " could not be written ("
               + vxtest::systemErrorText(ENOSPC) + "). Nothing of the cloud changed.")
                  .toStdString());
    EXPECT_EQ(run.settledFrame(), before) << "the cubes hold their earlier classes";
    EXPECT_FALSE(run.edited());
    EXPECT_FALSE(QFile::exists(run.cacheBase + ".edit"));
    EXPECT_EQ(run.editor().controller().undoCount(), 0);

    ASSERT_TRUE(small.leaveRoom(0));
    boxes.messages.clear();
    run.editAll();
    EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join('\n').toStdString();
    EXPECT_TRUE(run.edited());
    EXPECT_NE(run.settledFrame(), before);
}

// One stroke across two clouds whose second cache is read-only: the first is edited, the
// second refused by name. After the first is saved, an Undo of a step of both that the second
// cache cannot mark is refused whole and leaves the first's cache without a marker: a saved
// cloud is never marked as holding edits the next start would call lost.
TEST(EditRefusalWindow, AStrokeAcrossTwoCloudsKeepsItWhereItCanAndAnUndoRefusedWholeMarksNothing)
{
    VX_SKIP_WITHOUT_GL();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a read-only bind mount (root)";
    const SurveyFolder surveyed(40000);
    const QString& las = surveyed.survey;
    const QString second = writeGeneratedSurvey(surveyed.dir, generatedSurveyOptions(40000), "second.las");
    KeptBoxes boxes;
    EditWindow run(surveyed.home, las, &boxes, {second});
    ASSERT_TRUE(run.exposed);
    auto* cloud = dynamic_cast<const CloudFile*>(appstate.LASfiles.getListEntry(second)->cloudFile.get());
    ASSERT_TRUE(cloud);
    const QString secondBase = cloud->internalNameXYZ;
    ASSERT_NE(QFileInfo(secondBase).absolutePath(), QFileInfo(run.cacheBase).absolutePath());
    run.settledFrame();
    boxes.messages.clear();
    {
        const ReadOnlyFolder readOnly(QFileInfo(secondBase).absolutePath());
        ASSERT_TRUE(readOnly.made());
        run.editAll();
    }
    ASSERT_EQ(boxes.messages.size(), 1) << boxes.messages.join('\n').toStdString();
    EXPECT_TRUE(boxes.messages[0].startsWith("Warning|The edit of " + second + " is refused"))
        << boxes.messages[0].toStdString();
    EXPECT_TRUE(run.edited());
    EXPECT_FALSE(appstate.LASfiles.getListEntry(second)->hasChanged());
    EXPECT_FALSE(QFile::exists(secondBase + ".edit"));
    ASSERT_TRUE(run.editor().controller().undoOperation());

    // A step of both, the first cloud saved.
    boxes.messages.clear();
    run.editAll();
    ASSERT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join('\n').toStdString();
    ASSERT_TRUE(appstate.LASfiles.getListEntry(second)->hasChanged());
    ASSERT_TRUE(run.editor().controller().updateSourceFile(las));
    ASSERT_FALSE(QFile::exists(run.cacheBase + ".edit"));
    const QImage edited = run.settledFrame();
    {
        const ReadOnlyFolder readOnly(QFileInfo(secondBase).absolutePath());
        ASSERT_TRUE(readOnly.made());
        run.window->operationTollBarClick("Undo");
    }
    ASSERT_EQ(boxes.messages.size(), 1) << boxes.messages.join('\n').toStdString();
    EXPECT_TRUE(boxes.messages[0].contains(second)) << boxes.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(run.cacheBase + ".edit")) << "the saved cloud's cache holds what its file holds";
    EXPECT_FALSE(run.edited());
    EXPECT_EQ(run.editor().controller().undoCount(), 1);
    EXPECT_EQ(run.settledFrame(), edited);
}
