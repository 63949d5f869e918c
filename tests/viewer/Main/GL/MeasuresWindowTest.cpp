// Measuring end to end on the test command's virtual display (Mesa's software OpenGL): in the
// real main window a generated survey seen from above, the Distance action and two clicks on
// known points show their distance in the "Distance" window and draw the red segment between
// them in the view. Skips without a display.
#include "NeedsDisplay.h"
#include "SurveyTopView.h"

#include "Main/MainWindowForm.h"
#include "Main/WindowMeasures.h"
#include "FunctionStack/Dialogs/Distance3dDialog.h"

#include <QAction>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The segment's red, or the light red (255, 100, 100) of the right triangle's legs: with both
// points on the view's middle depth the first leg runs along the segment and is drawn last.
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 130 && qBlue(p) < 130; }

} // namespace

TEST(MeasuresWindow, TheDistanceOfTwoClickedPointsIsShownAndDrawnInRed)
{
    VX_SKIP_WITHOUT_GL();
    SurveyTopView run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    const QImage before = run.frame();
    ASSERT_FALSE(before.isNull());

    // Two points 60 % of the survey's width apart along x, and a bit along y.
    const CVector3d a = run.at(0.2, 0.4);
    const CVector3d b = run.at(0.8, 0.5);
    const QPoint middle = run.mouse->at((a + b) * 0.5);
    const int redBefore = SurveyTopView::count(before, SurveyTopView::around(middle, 4), isRed);

    w.form().actionDistance_3D->trigger();
    ASSERT_EQ(w.getViewWindow()->getFunctionStack().getFunctionOnTop(), MeasureDistanceFunctionId);
    Distance3dDialog& dialog = w.windowMeasures()->distanceDialog();
    EXPECT_TRUE(dialog.isVisible());
    run.mouse->click(a);
    run.mouse->click(b);

    // Clicks land on whole pixels: the distance is right to about two of them.
    const double pixel = run.renderer().getView(1)->getPixelSize();
    const double expected = std::hypot(b.m_X - a.m_X, b.m_Y - a.m_Y);
    const QString text = dialog.field("horizontalDistance")->text();
    ASSERT_TRUE(text.endsWith(" m")) << text.toStdString();
    const double shown = QString(text).remove(' ').chopped(1).toDouble();
    EXPECT_NEAR(shown, expected, 2.5 * pixel) << text.toStdString();
    EXPECT_EQ(dialog.field("slopeDistance")->text(), text) << "both points on the view's middle depth";
    EXPECT_EQ(dialog.field("verticalDistance")->text(), "0.000 m");
    const double shownStartX = dialog.field("startPointX")->text().remove(' ').toDouble();
    EXPECT_NEAR(shownStartX, a.m_X + w.getViewWindow()->getGlobalOrigin().m_X, 2.5 * pixel) << "absolute";

    const QImage measured = run.frame();
    EXPECT_GT(SurveyTopView::count(measured, SurveyTopView::around(middle, 4), isRed), redBefore + 3)
        << "the red segment crosses the middle";
}
