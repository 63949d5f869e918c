// Every box and list paints as soon as it shows, under a window manager as on a user's
// desktop: the screen itself (the X server's pixels of the root window, as QScreen::grabWindow
// reads them) holds the density map's question once it is shown, and the "Classification
// method:" list of the floating Classification Settings dock at the screen's right edge once
// it opens. (A picture by xwd -root is no proof: it composes windows of the main window's
// OpenGL visual and of the others' own colormap, and showed these two black while the root's
// pixels held them painted.) Skips without a display or a window manager.
#include "GeneratedSurvey.h"
#include "RealWindow.h"
#include "UnderWindowManager.h"
#include "support/ModalWatch.h"
#include "support/WaitFor.h"

#include "ClassificationDock/ClassOperationDialog.h"
#include "Main/IWindowEditor.h"
#include "ProjectManager/ProjectManagerWidget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// The window's boxes answered, its dialogs shown and run as the program runs them.
class ShownDialogs : public UnattendedDialogs {
public:
    int exec(QDialog& dialog) override { return dialog.exec(); }
};

// The windows that Qt has painted something of, since it was made: every paint of the process
// is looked at.
class PaintsSeen : public QObject {
public:
    PaintsSeen() { qApp->installEventFilter(this); }
    bool painted(const QWidget* window) const { return m_painted.contains(window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            m_painted.insert(static_cast<QWidget*>(watched)->window());
        return false;
    }

private:
    QSet<const QWidget*> m_painted;
};

// The share of the widget's place on the screen that the X server shows black.
double blackOnScreen(const QWidget* widget)
{
    const QRect place(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || shot.width() * shot.height() == 0)
        return 1.0;
    qint64 black = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if (qRed(line[x]) < 8 && qGreen(line[x]) < 8 && qBlue(line[x]) < 8)
                ++black;
    }
    return double(black) / (double(shot.width()) * shot.height());
}

// Once the window has shown `widget` (mapped, exposed, painted by Qt, the picture sent to
// the X server), the share of its place the screen shows black; the paint Qt did is on the
// screen then, the server taking this grab after it. 1 when it is never painted.
double blackOnceShown(QWidget* widget, const PaintsSeen& paints)
{
    const bool shown = QTest::qWaitFor(
        [&] { return widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed()
                     && paints.painted(widget); },
        15000);
    if (!shown)
        return 1.0;
    QCoreApplication::processEvents();
    return blackOnScreen(widget);
}

} // namespace

TEST(PaintsAtOnceWindow, TheDensityQuestionAndTheDocksListPaintAsTheyShow)
{
    VX_UNDER_WINDOW_MANAGER(QSize(1280, 1024));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ShownDialogs dialogs;
    RealWindow w(dir.filePath("home"), &dialogs);
    ASSERT_TRUE(w.exposed);
    MainWindow& window = *w.window;
    const PaintsSeen paints;

    // Maximised, as the program opens it, with a survey drawn.
    window.showMaximized();
    VX_ASSERT_WITHIN(15000, window.isMaximized());
    {
        const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(5000));
        bool warn = true;
        window.openCloud(survey, warn, 0, 1);
        VX_ASSERT_WITHIN(180000, window.getProjectMngr()->getLoadedClouds().first == 1);
        QDir().mkpath(appstate.getUserHomeConfDirPath());
        for (const char* name : {"High.cls", "Intermediate.cls", "Low.cls"})
            QFile::copy(QCoreApplication::applicationDirPath() + "/" + name, appstate.getUserHomeConfDirPath() + name);
    }

    // The list of the floating dock at the screen's right edge.
    {
        QDockWidget* settings = window.getEditorPtr().classificationDock();
        auto* dock = qobject_cast<ClassOperationDialog*>(settings);
        ASSERT_TRUE(dock);
        // Where the gear opens it in a maximised window: at the screen's right edge.
        dock->show();
        VX_ASSERT_WITHIN(15000, dock->isVisible() && dock->windowHandle() && dock->windowHandle()->isExposed());
        const QRect screen = window.screen()->availableGeometry();
        VX_ASSERT_WITHIN(15000, dock->frameGeometry().right() >= screen.right() - 2);
        QWidget* popup = dock->methodCombo()->view()->window();
        dock->methodCombo()->showPopup();
        const double black = blackOnceShown(popup, paints);
        EXPECT_LT(black, 0.5) << "the list showed black over " << int(black * 100) << " % of its place";
        dock->methodCombo()->hidePopup();
    }

    // The density map's question.
    {
        double black = -1;
        QStringList seen;
        bool acting = false;
        // Acts on the modal window in front, as the user does, from inside its loop.
        ModalWatch script(QStringLiteral("the density map's question, answered"), [&](QWidget* front) {
            if (acting)
                return;
            acting = true;
            const QString kind = QString::fromLatin1(front->metaObject()->className());
            if (seen.isEmpty() || seen.last() != kind)
                seen << kind;
            if (auto* box = qobject_cast<QMessageBox*>(front)) {
                black = blackOnceShown(box, paints);
                box->button(QMessageBox::Cancel)->click();
            } else if (auto* files = qobject_cast<QFileDialog*>(front)) {
                files->selectFile(dir.filePath(QString::fromUtf8("карта плотности.tif")));
                // As the dialog's Save does, once its loop runs.
                QMetaObject::invokeMethod(
                    files, [files] { static_cast<QDialog*>(files)->done(QDialog::Accepted); }, Qt::QueuedConnection);
            } else if (auto* compute = front->findChild<QPushButton*>("btnCompDens"); compute && black < 0) {
                QTimer::singleShot(0, compute, &QPushButton::click);
            } else if (auto* dialog = qobject_cast<QDialog*>(front)) {
                dialog->reject();
            }
            acting = false;
        }, 180000);
        window.findChild<QAction*>("actionCreate_density_map")->trigger();
        script.stop();
        ASSERT_GE(black, 0.0) << "the question never showed; seen: " << seen.join(", ").toStdString();
        EXPECT_LT(black, 0.5) << "the question showed black over " << int(black * 100) << " % of its place";
    }
}
