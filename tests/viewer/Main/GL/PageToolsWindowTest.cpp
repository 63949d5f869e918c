// The page tools end to end on the test command's virtual display (Mesa's software OpenGL):
// in the real main window a project shows the sheet over a generated survey seen from above;
// the tool bar's "Length direct" and three clicks leave a length whose dimension line and
// "… m" label are in the view's pixels and in the saved project, and "Measure angle to
// horizontal plane" with four clicks leaves a drawn angle of the clicked line. Skips without
// a display.
#include "NeedsDisplay.h"
#include "SheetProject.h"
#include "SurveyTopView.h"

#include "Common/StringUtils.h"
#include "Documents/DocItems/Angle.h"
#include "Documents/DocItems/Length.h"
#include "Documents/Document.h"
#include "Main/WindowDocument.h"
#include "Settings/ViewerState.h"

#include <QAction>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>

namespace {

bool isDark(QRgb p) { return qRed(p) < 70 && qGreen(p) < 70 && qBlue(p) < 70; }

} // namespace

TEST(PageToolsWindow, ALengthAndAnAnglePlacedByClicksAreDrawnOnTheSheetAndSaved)
{
    VX_SKIP_WITHOUT_GL();
    SurveyTopView run(30000, writeSheetOverSurvey);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    Document& document = w.windowDocument()->document();
    ASSERT_TRUE(document.isPageEnabledForView(1));
    FunctionStack& stack = w.getViewWindow()->getFunctionStack();
    const QImage before = run.frame();
    ASSERT_FALSE(before.isNull());

    // A length from a to b, its dimension line moved aside through c.
    const CVector3d a = run.at(0.3, 0.35), b = run.at(0.7, 0.35), c = run.at(0.5, 0.5);
    // Through the document tool bar's positions, as the commands reach the tools.
    ASSERT_TRUE(document.ActionLenghtDirect->isEnabled());
    w.documentActionClick(3);
    ASSERT_EQ(stack.getFunctionOnTop(), MeasureDistanceOnPageFunctionId);
    run.mouse->click(a);
    run.mouse->click(b);
    run.mouse->move(c);
    run.mouse->click(c);
    ASSERT_EQ(document.getItems().size(), 1);
    const auto length = document.getItems().first().dynamicCast<Length>();
    ASSERT_TRUE(length);
    // The measured points are on the clicked pixels, the dimension line through the third.
    EXPECT_LE((run.mouse->at(length->mustacheStart) - run.mouse->at(a)).manhattanLength(), 1);
    EXPECT_LE((run.mouse->at(length->mustacheEnd) - run.mouse->at(b)).manhattanLength(), 1);
    EXPECT_LE(std::abs(run.mouse->at(length->startPoint).y() - run.mouse->at(c).y()), 1);
    const double measured = (length->mustacheEnd - length->mustacheStart).GetLength();
    const double pixel = run.renderer().getView(1)->getPixelSize();
    EXPECT_NEAR(measured, b.m_X - a.m_X, 2.5 * pixel);

    // An angle of the line from d to e against the horizontal: 45 degrees.
    const CVector3d d = run.at(0.3, 0.65), e = run.at(0.5, 0.65) + CVector3d(0, run.at(0.5, 0.65).m_X - d.m_X, 0);
    w.documentActionClick(8);
    ASSERT_EQ(stack.getFunctionOnTop(), MeasureAngleBetweenLineAndHorizontalId);
    for (const CVector3d& p : {d, e, run.at(0.42, 0.7), run.at(0.5, 0.68)})
        run.mouse->click(p);
    ASSERT_EQ(document.getItems().size(), 2);
    const auto angle = document.getItems().last().dynamicCast<Angle>();
    ASSERT_TRUE(angle);
    EXPECT_TRUE(angle->isComplete());
    EXPECT_NEAR(std::abs(angle->angleValue), 45.0, 1.0);

    const QImage after = run.frame();
    ASSERT_FALSE(after.isNull());
    const auto darkGain = [&](const CVector3d& p, int half) {
        const QRect box = SurveyTopView::around(run.mouse->at(p), half);
        return SurveyTopView::count(after, box, isDark) - SurveyTopView::count(before, box, isDark);
    };
    // The black dimension line a quarter along, its label in the middle, and the angle's line.
    EXPECT_GT(darkGain(length->startPoint * 0.75 + length->endPoint * 0.25, 3), 3);
    const TextToPrint label = length->prepareTextToPrint(*run.renderer().getView(1));
    // In the window's unit: the generated survey declares no system, so "units" unless one is active.
    EXPECT_EQ(label.text, StringUtils::DoubleToMilions(measured, 2) + " " + appstate.coordInfo.linearUnit().length());
    EXPECT_GT(darkGain((length->startPoint + length->endPoint) * 0.5, 12), 10) << "the label's digits";
    EXPECT_GT(darkGain((d + e) * 0.5, 3), 3);

    // Saved with the project: the two items with the points they were given.
    w.saveConfig();
    QSettings saved(run.project, QSettings::IniFormat);
    saved.beginGroup("Document");
    ASSERT_EQ(saved.beginReadArray("Items"), 2);
    saved.setArrayIndex(0);
    EXPECT_EQ(saved.value("type").toString(), "class Length");
    EXPECT_NEAR(saved.value("mustacheStart_x").toDouble(), length->mustacheStart.m_X, 1e-6);
    EXPECT_NEAR(saved.value("endPoint_y").toDouble(), length->endPoint.m_Y, 1e-6);
    saved.setArrayIndex(1);
    EXPECT_EQ(saved.value("type").toString(), "class Angle");
    saved.endArray();
}
