#pragma once
// A generated survey opened in the real main window and seen straight from above in view 1,
// for the end-to-end tests of tools: the window, its drawing widget, the survey's extent, a
// point the view shows beside the survey, frames grabbed once the view has drawn them in
// full, and counts of pixels by colour.
// ready() is false (and the test should stop) when the window or the drawing failed;
// problem() then says what it waited for. The survey leaves the project when the window goes,
// so the next test's window starts without it.
#include "GeneratedSurvey.h"
#include "ProgramWindow.h"
#include "ViewMouse.h"

#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"
#include "Main/WindowScreenshot.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "Views/Window/ViewWindow.h"

#include <QFile>
#include <QImage>
#include <QOpenGLWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

class SurveyTopView {
public:
    // With a project writer, the window opens that project (written with the survey's
    // extent, and listing the survey as a saved project would); else the survey. `dialogs`
    // answers the window's boxes and dialogs in place of `answers` (not owned).
    // With a survey writer, the survey is the file it writes in the folder (its path returned)
    // in place of the generated one.
    using ProjectWriter = std::function<void(const QString& file, double extent)>;
    using SurveyWriter = std::function<QString(const QTemporaryDir& dir)>;
    explicit SurveyTopView(int pointCount = 40000, const ProjectWriter& writeProject = {},
                           UnattendedDialogs* dialogs = nullptr, const SurveyWriter& writeSurvey = {})
    {
        if (!dir.isValid()) {
            m_problem = QStringLiteral("no temporary folder");
            return;
        }
        const SampleSurveyOptions options = generatedSurveyOptions(pointCount);
        const QString survey = writeSurvey ? writeSurvey(dir) : writeGeneratedSurvey(dir, options);
        QString opened = survey;
        if (writeProject) {
            project = dir.filePath("project.qvp");
            writeProject(project, SampleSurveyGenerator(options).extent());
            // Its clouds are there when the project's parts are read (the sheet needs one).
            QSettings qs(project, QSettings::IniFormat);
            qs.beginWriteArray("Clouds", 1);
            qs.setArrayIndex(0);
            qs.setValue("cloud", survey);
            qs.endArray();
            qs.sync();
            opened = project;
        }
        window = programWindow(dialogs ? *dialogs : answers, {opened});
        if (!QTest::qWaitForWindowExposed(window.get())) {
            m_problem = QStringLiteral("the window was never exposed");
            return;
        }
        if (!QTest::qWaitFor([this] { return WindowScreenshot::isDrawn(*window, 1); }, 180000)) {
            m_problem = QStringLiteral("still waiting for ") + WindowScreenshot::waitingFor(*window, 1);
            return;
        }
        gl = qobject_cast<QOpenGLWidget*>(window->getViewWindow()->getRenderingEngineWidget());
        Renderer& r = renderer();
        SDoubleBBox_init(extent);
        if (!gl || !r.getScanScene().getBoundingBoxPointClouds(extent, 1)) {
            m_problem = QStringLiteral("no drawing widget or no survey extent");
            return;
        }
        centre = CVector3d((extent.m_XMin + extent.m_XMax) / 2, (extent.m_YMin + extent.m_YMax) / 2,
                           (extent.m_ZMin + extent.m_ZMax) / 2);
        Camera& camera = *r.getView(1)->camera;
        camera.setProjection(CAMERA_PROJECTION_ORTHO);
        camera.setCamera(CVector3d(centre.m_X, centre.m_Y, extent.m_ZMax + 1000), CVector3d(0, 0, -1),
                         CVector3d(0, 1, 0));
        r.getView(1)->zoomBoundingBox(extent);
        mouse = std::make_unique<ViewMouse>(*gl, r);
        m_ready = true;
    }
    ~SurveyTopView()
    {
        if (!window)
            return;
        window->getProjectMngr()->clearTree();
        window->close();
    }

    bool ready() const { return m_ready; }
    QString problem() const { return m_problem; }
    Renderer& renderer() const { return *window->getRendererPtr(); }
    // The point at fractions of the survey's extent, at its middle height.
    CVector3d at(double fx, double fy) const
    {
        return {extent.m_XMin + fx * (extent.m_XMax - extent.m_XMin), extent.m_YMin + fy * (extent.m_YMax - extent.m_YMin),
                centre.m_Z};
    }
    // A point at the survey's middle height that view 1 shows inside its own rectangle and at
    // least `margin` pixels beside the survey's extent, in the middle of the widest such room.
    // The view fits the survey exactly, so on a display where its shape is the survey's there
    // is no room: the view then steps back about the survey's centre until there is, and
    // draws that frame (pixel sizes taken before are stale). Null when it did not draw.
    std::optional<CVector3d> besideSurvey(int margin)
    {
        Renderer& r = renderer();
        const ViewPtr view = r.getView(1);
        for (double step = 1.0; step < 4.0; step *= 1.25) {
            if (step > 1.0) {
                SDoubleBBox wider = extent;
                const double grow = (step - 1.0) / 2.0;
                const double dx = (extent.m_XMax - extent.m_XMin) * grow, dy = (extent.m_YMax - extent.m_YMin) * grow;
                wider.m_XMin -= dx;
                wider.m_XMax += dx;
                wider.m_YMin -= dy;
                wider.m_YMax += dy;
                view->zoomBoundingBox(wider);
                if (frame().isNull())
                    return std::nullopt;
            }
            // Widget pixels, y downward; a few pixels clear of the view's edges.
            const Viewport& vp = view->getViewportRect();
            const QRect shown = QRect(QPoint(vp.getXMin(), r.getHeight() - vp.getYMax()),
                                      QPoint(vp.getXMax() - 1, r.getHeight() - 1 - vp.getYMin()))
                                    .adjusted(4, 4, -4, -4);
            const QPoint p0 = mouse->at(at(0, 0)), p1 = mouse->at(at(1, 1));
            const QRect survey = QRect(p0, p1).normalized();
            struct Room {
                int size;
                QPoint middle;
            };
            const int midX = std::clamp(survey.center().x(), shown.left(), shown.right());
            const int midY = std::clamp(survey.center().y(), shown.top(), shown.bottom());
            const Room rooms[] = {
                {survey.left() - shown.left(), {(shown.left() + survey.left()) / 2, midY}},
                {shown.right() - survey.right(), {(survey.right() + shown.right()) / 2, midY}},
                {survey.top() - shown.top(), {midX, (shown.top() + survey.top()) / 2}},
                {shown.bottom() - survey.bottom(), {midX, (survey.bottom() + shown.bottom()) / 2}},
            };
            const Room& widest = *std::max_element(std::begin(rooms), std::end(rooms),
                                                   [](const Room& a, const Room& b) { return a.size < b.size; });
            if (widest.size >= 2 * margin)
                // The projection from above is linear: the pixel back to fractions of the extent.
                return at(double(widest.middle.x() - p0.x()) / (p1.x() - p0.x()),
                          double(widest.middle.y() - p0.y()) / (p1.y() - p0.y()));
        }
        return std::nullopt;
    }
    // A full frame of the drawing widget once view 1 has drawn it all, and still has after
    // the widget painted once more (what events queued before asked for is asked by then);
    // null on a timeout.
    QImage frame() const
    {
        Renderer& r = renderer();
        r.requestFullRenderAllViews(false);
        if (!viewSettled(*gl, r))
            return QImage();
        return gl->grabFramebuffer();
    }
    static int count(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test)
    {
        int n = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                n += test(image.pixel(x, y)) ? 1 : 0;
        return n;
    }
    static QRect around(QPoint p, int half) { return QRect(p.x() - half, p.y() - half, 2 * half + 1, 2 * half + 1); }

    QTemporaryDir dir;
    QString project; // empty without a project writer
    UnattendedDialogs answers;
    std::unique_ptr<MainWindow> window;
    QOpenGLWidget* gl = nullptr;
    SDoubleBBox extent{};
    CVector3d centre;
    std::unique_ptr<ViewMouse> mouse;

private:
    bool m_ready = false;
    QString m_problem;
};
