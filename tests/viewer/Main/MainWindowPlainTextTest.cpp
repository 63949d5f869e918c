// Texts from outside are shown as they stand: a project names a cloud whose path holds an
// image tag that names a pipe. The window's real box says the cloud cannot be opened and
// shows the path in plain text, the status line too, and nothing opens the pipe (Qt would
// open it to lay out the image, on the GUI thread, and wait there for a writer).
#include "MainWindowTestSupport.h"

#include "Main/MainWindowDialogs.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Settings/ViewerState.h"
#include "support/ModalWatch.h"
#include "support/PipeReaders.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct ShownLabel {
    QString text;
    Qt::TextFormat format;
};

} // namespace

TEST(MainWindowPlainText, ACloudPathLikeAnImageTagIsShownAsItStandsAndOpensNothing)
{
    MainWindowDialogs boxes;
    WindowStage stage(false, QString(), &boxes);
    MainWindow& w = *stage.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    const QString pipe = stage.dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString cloud = stage.dir.filePath("<img src='" + pipe + "'>.las");
    const QString project = stage.dir.filePath("outside.qvp");
    {
        QSettings qs(project, QSettings::IniFormat);
        qs.beginWriteArray("Clouds");
        qs.setArrayIndex(0);
        qs.setValue("cloud", cloud);
        qs.endArray();
    }

    PipeReaders watch(pipe);
    // The box is looked at once it is up, and closed (the box of an opening's failures does
    // not hold the window: it is no modal widget).
    QList<ShownLabel> shown;
    int boxesSeen = 0;
    ModalWatch poll(QStringLiteral("the box of the opening's failures"), [&](QWidget* front) {
        auto* box = qobject_cast<QMessageBox*>(front);
        if (!box)
            return;
        ++boxesSeen;
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                shown << ShownLabel{label->text(), label->textFormat()};
        box->done(QMessageBox::Ok);
    }, 60000, 20);
    w.LoadConfigFile(project);
    // The failures of the opening are said together once it has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxesSeen > 0; }, 30000)) << "no box said the opening's failures";
    poll.stop();
    // The window lays out and paints what it shows now (a label would load an image then).
    QCoreApplication::processEvents();
    w.repaint();

    EXPECT_EQ(boxesSeen, 1);
    const QString said = "Unable to open file '" + cloud + "'";
    bool found = false;
    for (const ShownLabel& label : shown)
        if (label.text == said) {
            found = true;
            EXPECT_EQ(label.format, Qt::PlainText);
        }
    EXPECT_TRUE(found) << "the box did not name the cloud as it stands";
    EXPECT_EQ(w.infoLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(watch.readers(), 0) << "the pipe was opened";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The project's cloud stays listed, saying its file is missing; it goes with the project.
    EXPECT_EQ(appstate.LASfiles.count(), 1);
    w.getProjectMngr()->clearTree();
}
