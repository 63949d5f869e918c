// Texts from outside are shown as they stand: a project names a cloud whose path holds an
// image tag that names a pipe. The window's real box says the cloud cannot be opened and
// shows the path in plain text, the status line too, and nothing opens the pipe (Qt would
// open it to lay out the image, on the GUI thread, and wait there for a writer).
#include "MainWindowTestSupport.h"

#include "Main/MainWindowDialogs.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Settings/ViewerState.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Watches a pipe from a thread of its own: whoever opens it for reading is let go at once
// (a writer comes and leaves), and counted.
class PipeWatch {
public:
    explicit PipeWatch(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) { // only with a reader at the other end
                    ++m_readers;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~PipeWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    int readers() const { return m_readers; }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_readers{0};
    std::thread m_thread;
};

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

    PipeWatch watch(pipe);
    // The box is looked at once it is up, and closed (the box of an opening's failures does
    // not hold the window: it is no modal widget).
    QList<ShownLabel> shown;
    int boxesSeen = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shownBox = qobject_cast<QMessageBox*>(top); shownBox && shownBox->isVisible())
                box = shownBox;
        if (!box)
            return;
        ++boxesSeen;
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                shown << ShownLabel{label->text(), label->textFormat()};
        box->done(QMessageBox::Ok);
    });
    poll.start(20);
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
