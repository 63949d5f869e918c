// Cross sections in the window (offscreen, over the recording engine): a section is defined
// with clicks from view 1 into view 2 over a survey of two bands and stepped with the tool
// bar's buttons.
#include "MainWindowTestSupport.h"

#include "FakePointsProvider.h"
#include "FunctionStack/ICrossSectionManager.h"
#include "Main/MainWindowForm.h"
#include "Renderer/Renderer.h"
#include "Settings/ListEntry.h"
#include "Widgets/QAdvancedPushButton.h"
#include "las/LasWriter.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QToolBar>

#include <gtest/gtest.h>


namespace {

// Two bands along x from 100 to 300: red from y = 100 to 140, green from y = 160 to 200.
std::vector<LasPoint> twoBands()
{
    std::vector<LasPoint> points;
    for (int band = 0; band < 2; ++band)
        for (int x = 100; x <= 300; x += 2)
            for (int y = 0; y <= 40; y += 2) {
                LasPoint p;
                p.x = x;
                p.y = (band == 0 ? 100 : 160) + y;
                p.z = 10.0 + (x + y) % 3;
                p.red = band == 0 ? 65535 : 0;
                p.green = band == 0 ? 0 : 65535;
                p.classification = 2;
                p.returnNumber = p.numberOfReturns = 1;
                points.push_back(p);
            }
    return points;
}

void writeLas(const QString& path, const std::vector<LasPoint>& points)
{
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(2, 3, LasScaling()));
    writer.writePoints(points.data(), points.size());
    writer.close();
}

std::vector<float> coordsOf(const std::vector<LasPoint>& points)
{
    std::vector<float> c;
    for (const LasPoint& p : points) {
        c.push_back(float(p.x));
        c.push_back(float(p.y));
        c.push_back(float(p.z));
    }
    return c;
}

// A click or move of the mouse over the scene point in a view.
class Pointer {
public:
    explicit Pointer(Renderer& renderer) : r(renderer) {}
    void move(int viewId, const CVector3d& p) { send(QEvent::MouseMove, viewId, p); }
    void click(int viewId, const CVector3d& p)
    {
        move(viewId, p);
        send(QEvent::MouseButtonPress, viewId, p);
        send(QEvent::MouseButtonRelease, viewId, p);
    }

private:
    void send(QEvent::Type type, int viewId, const CVector3d& p)
    {
        ViewportIteratorPtr it = r.getViewportSplitter().getViewportIterator();
        Viewport v = Viewport::invalidViewport;
        while (it->hasNext()) {
            const Viewport next = it->getNext();
            if (next.getId() == viewId)
                v = next;
        }
        int x = 0, y = 0;
        r.getView(viewId)->camera->project(p, v.getWidth(), v.getHeight(), x, y);
        const QPointF at(v.getXMin() + x, r.getHeight() - 1 - (v.getYMin() + y));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, button, button, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress)
            r.mousePressEvent(&event);
        else if (type == QEvent::MouseButtonRelease)
            r.mouseReleaseEvent(&event);
        else
            r.mouseMoveEvent(&event);
    }
    Renderer& r;
};

} // namespace

TEST(MainWindowSections, ASectionIsDefinedWithClicksAndSteppedFromTheToolBar)
{
    WindowStage stage;
    MainWindow& w = *stage.window;
    Renderer& r = *w.getRendererPtr();
    const QString las = stage.dir.filePath("bands.las");
    const std::vector<LasPoint> points = twoBands();
    writeLas(las, points);
    appstate.LASfiles.Add(new ListEntry(las));

    // Two views side by side, both with the survey; view 2 is the dock's destination.
    r.resize(800, 623);
    r.renderFrame();
    ASSERT_TRUE(r.getViewportSplitter().splitAt(400, 300, LeftRight));
    r.renderFrame();
    ASSERT_TRUE(r.getView(2));
    auto cloud = QSharedPointer<FakePointsProvider>::create("bands.las", coordsOf(points));
    r.attachPointsProvider(1, cloud);
    r.attachPointsProvider(2, cloud);
    r.zoomAll(1);
    r.renderFrame();
    QToolBar* bar = w.findChild<QToolBar*>("CrossSectionToolbar");
    ASSERT_TRUE(bar);
    auto* destination = bar->findChild<QComboBox*>();
    ASSERT_TRUE(destination);
    ASSERT_EQ(destination->count(), 2);
    destination->setCurrentIndex(1);
    emit destination->activated(1);
    EXPECT_EQ(appstate.crossSectionSettings.ToView_id, 2);

    // Start, end and width point in view 1, across the red band.
    w.form().actionCross_section->trigger();
    QCoreApplication::processEvents();
    Pointer pointer(r);
    pointer.click(1, CVector3d(120, 120, 11));
    pointer.move(1, CVector3d(280, 120, 11));
    pointer.click(1, CVector3d(280, 120, 11));
    pointer.move(1, CVector3d(200, 115, 11));
    pointer.click(1, CVector3d(200, 115, 11));
    ICrossSectionManager& sections = w.getCrossSectionManager();
    const QList<CPlane> defined = sections.getCrossSectionClippingPlanesInExternalCoords(2);
    ASSERT_EQ(defined.size(), 4);
    EXPECT_TRUE(r.getView(2)->camera->getRotationLocked());

    // One step forward (away from view 2's eye, to +y) with the tool bar's button.
    const QList<QAdvancedPushButton*> buttons = bar->findChildren<QAdvancedPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    emit buttons.at(1)->clickWithModifier('n');
    const QList<CPlane> stepped = sections.getCrossSectionClippingPlanesInExternalCoords(2);
    ASSERT_EQ(stepped.size(), 4);
    EXPECT_NEAR(stepped[0].GetShift() - defined[0].GetShift(), 5.0, 1e-6);
    EXPECT_NEAR(stepped[1].GetShift() - defined[1].GetShift(), -5.0, 1e-6);
    while (appstate.LASfiles.count() > 0)
        appstate.LASfiles.Remove(0);
}
