// The page tools on the document sheet over a top view: lengths of the three kinds, altitude
// points, solid and dotted lines with Shift, the text dialog's answers, editing and carrying
// texts, deleting an item, moving the sheet; starting them without the sheet or point data,
// and what an unfinished item becomes when its tool is ended from outside.
#include "PageToolStage.h"

#include "Documents/DocItems/AltitudePoint.h"
#include "Documents/DocItems/DocText.h"
#include "Documents/DocItems/Length.h"
#include "Documents/DocItems/Line.h"
#include "PageTools/AltitudePointFunction.h"
#include "PageTools/DeletePageMarkersFunction.h"
#include "PageTools/MeasureDistanceOnPageFunction.h"
#include "PageTools/MoveSheetFunction.h"
#include "PageTools/NewLineFunction.h"
#include "PageTools/PageTextTools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Start = void (PageToolStarts::*)();

// Puts a text on the sheet without the dialog. The returned pointer is the very item the document
// holds, so a test can compare it with the selection or the item list by identity and read changes
// the tools make to it.
QSharedPointer<DocText> addText(PageToolStage& s, const CVector3d& at, const QString& text)
{
    auto item = QSharedPointer<DocText>::create(1);
    item->setPosition(at);
    item->setText(text);
    s.doc.document.addItem(item);
    return item;
}

} // namespace

// --- lengths ---

TEST(PageLength, EachKindKeepsItsAxisThenTheDimensionLineMovesAside)
{
    // Pairs a start slot with the function name it reports and the end point expected from one
    // shared pointer position.
    struct Case {
        Start start;
        const char* name;
        CVector3d end;
    };
    // The pointer lies 3 to the right of and 7 above the first point. The steps differ, so the
    // three kinds cannot be confused: vertical keeps x and ends at (10, 27), horizontal keeps y
    // and ends at (13, 20), direct takes both.
    const CVector3d first(10, 20, 0), pointer(13, 27, 0);
    for (const Case& c : {Case{&PageToolStarts::startVerticalMeasureDistanceOnPageFunction, "DistanceV", {10, 27, 0}},
                          Case{&PageToolStarts::startHorizontalMeasureDistanceOnPageFunction, "DistanceHz", {13, 20, 0}},
                          Case{&PageToolStarts::startDirectMeasureDistanceOnPageFunction, "Distance", {13, 27, 0}}}) {
        SCOPED_TRACE(c.name);
        // A new stage for each kind, so that the exact item and prompt lists below hold nothing
        // from the kind before.
        PageToolStage s;
        (s.starts.*c.start)();
        EXPECT_TRUE(s.ctx().shell.calls.contains("funcName " + QString(c.name)));
        EXPECT_EQ(s.ctx().views.cursors.last(), MeasureDistanceCursor);
        auto tool = s.top<MeasureDistanceOnPageFunction>();
        // Whatever the start itself prompted is dropped, because the list at the end is compared
        // whole.
        s.prompts.clear();

        s.click(first);
        s.move(pointer);
        auto length = tool->getLength();
        ASSERT_TRUE(length);
        EXPECT_EQ(s.items(), QList<DocItemPtr>{length});
        expectNear(length->startPoint, first);
        expectNear(length->endPoint, c.end);
        EXPECT_FALSE(s.move(pointer, 2)); // another view changes nothing
        // The press passes the raw pointer, not the constrained end. For the vertical kind that is
        // (13, 27), yet the measured end must stay (10, 27), as the mustache check below confirms.
        s.press(pointer);

        // Moved aside through the pointer, parallel to the measured points.
        s.move(c.end + CVector3d(5, -5, 0));
        s.click(c.end + CVector3d(5, -5, 0));
        // Once the dimension line moves aside, the measured points are found in the mustache
        // fields, while startPoint and endPoint carry the shifted line.
        expectNear(length->mustacheStart, first);
        expectNear(length->mustacheEnd, c.end);
        // An offset of (5, -5) from the end leaves every kind well beside its measured points: 5
        // for vertical and horizontal, and about 6.6 across the direct line, since |3 * -5 - 7 *
        // 5| / sqrt(58) = 50 / 7.6.
        EXPECT_GT((length->startPoint - first).GetLength(), 1.0);
        EXPECT_NEAR((length->endPoint - length->startPoint).GetLength(), (c.end - first).GetLength(), 1e-6);
        // The third click finishes the length: the tool lets go of it, while the document keeps it
        // as its only item.
        EXPECT_FALSE(tool->getLength());
        EXPECT_EQ(s.items(), QList<DocItemPtr>{length});
        // One prompt for each of the three clicks and none for the moves; the last one asks for a
        // new start, so the tool is ready for the next length.
        EXPECT_EQ(s.prompts, (QStringList{"Select end point, RMB to stop, ESC to cancel",
                                          "Add measurement, RMB to stop, ESC to cancel",
                                          "Select start point, RMB to stop, ESC to cancel"}));
    }
}

TEST(PageLength, RightPressCancelsARefusedClickKeepsAndTheToolStays)
{
    PageToolStage s;
    s.starts.startDirectMeasureDistanceOnPageFunction();
    auto tool = s.top<MeasureDistanceOnPageFunction>();
    s.click({1, 1, 0});
    s.move({5, 5, 0});
    s.prompts.clear();
    EXPECT_TRUE(s.rpress());
    EXPECT_TRUE(s.items().isEmpty());
    EXPECT_EQ(s.prompts, QStringList{"Select start point, RMB to stop, ESC to cancel"});
    EXPECT_EQ(tool->getMode(), MeasureDistanceOnPageFunction::DefineFirstPoint);
    // Compared by identity: the tool must be the same object, not a fresh one started in its
    // place.
    EXPECT_EQ(s.topTool(), tool);

    s.click({1, 1, 0});
    s.move({5, 5, 0});
    // View 2 exists but does not show the sheet. The refused press also ends the current length,
    // so the mode goes back to the first point; unlike after a right press, the item stays in the
    // document.
    EXPECT_FALSE(s.press({5, 5, 0}, 2));
    EXPECT_EQ(s.messages(), QStringList{"|Can not use function when page on view is not active\n"});
    EXPECT_EQ(tool->getMode(), MeasureDistanceOnPageFunction::DefineFirstPoint);
    EXPECT_EQ(s.items().size(), 1); // as far as it was defined
}

// --- altitude points ---

TEST(PageAltitudePoint, ClickPlacesThePointTheLabelFollowsAndRightPressEnds)
{
    PageToolStage s;
    // The origin's height enters the printed text only: 234.5 + 1000 is printed as "1 234.50 m",
    // while the stored insertion point keeps 234.5.
    s.doc.coords.origin = CVector3d(0, 0, 1000);
    s.starts.startAltitudePointFunction();
    auto tool = s.top<AltitudePointFunction>();
    s.prompts.clear();
    s.click({10, 10, 234.5});
    auto point = tool->getAltitudePoint();
    ASSERT_TRUE(point);
    EXPECT_EQ(s.items(), QList<DocItemPtr>{point});
    expectNear(point->insertionPoint, {10, 10, 234.5});
    EXPECT_EQ(point->prepareTextToPrint(s.docView()).text, "1 234.50 m");
    // The point is at x = 10, so -5 and 25 lie on either side of it at the same y; only the side
    // can account for a different label position.
    s.move({-5, 3, 0});
    const CVector3d labelLeft = point->insertionPointText;
    s.move({25, 3, 0});
    EXPECT_FALSE(point->insertionPointText == labelLeft); // the label changes sides with the pointer
    s.press({25, 3, 0});
    EXPECT_FALSE(tool->getAltitudePoint());
    EXPECT_EQ(s.prompts, (QStringList{"Add measurement, RMB/ESC to cancel", "Select insertion point, RMB/ESC to cancel"}));

    // The second point is being labelled: a right press takes it away and ends the tool.
    s.click({0, 0, 0});
    EXPECT_EQ(s.items().size(), 2);
    s.rpress();
    EXPECT_EQ(s.items(), QList<DocItemPtr>{point});
    // Here a right press leaves the tool, whereas the length and line tools stay on top after
    // cancelling an item.
    EXPECT_EQ(s.ctx().toolNames(), QStringList{"Idle"});
}

// --- lines ---

TEST(PageLine, ClickedVerticesStayARightPressAfterTheStartRemovesTheLine)
{
    PageToolStage s;
    s.starts.startNewDottedLineFunction();
    EXPECT_TRUE(s.ctx().shell.calls.contains("funcName LineDotted"));
    auto tool = s.top<NewLineFunction>();
    const CVector3d a(0, 0, 0), b(10, 0, 0), c(10, 10, 0);
    s.click(a);
    // The cast tells the dotted kind from other lines, since one tool class serves both start
    // slots.
    auto line = tool->getLine().dynamicCast<DottedLine>();
    ASSERT_TRUE(line);
    s.click(b);
    s.click(c);
    // Leaves a moving end at (3, 8) that was never clicked. The right press must drop it, so that
    // only a, b and c remain.
    s.move({3, 8, 0});
    s.prompts.clear();
    EXPECT_TRUE(s.rpress());
    EXPECT_EQ(line->points, (QList<CVector3d>{a, b, c}));
    EXPECT_EQ(s.prompts, QStringList{"Select start point, ESC to cancel"});
    EXPECT_EQ(s.items(), QList<DocItemPtr>{line});

    // A line with only its start clicked is in the document already, with its moving end at b. One
    // clicked vertex makes no line, so the right press removes the whole item.
    s.click(a);
    s.move(b);
    EXPECT_EQ(s.items().size(), 2);
    s.rpress();
    EXPECT_EQ(s.items(), QList<DocItemPtr>{line});
    EXPECT_FALSE(s.rpress()); // nothing to finish
    EXPECT_EQ(s.topTool(), tool);
}

TEST(PageLine, ShiftSnapsTheMovingEndFromTheLastVertex)
{
    struct Case {
        double degrees;
        double expected;
    };
    PageToolStage s;
    s.starts.startNewLineFunction();
    auto tool = s.top<NewLineFunction>();
    const CVector3d start(2, 3, 0);
    s.click(start);
    // The expected angles are the nearest multiples of 45 degrees: 20 is under the halfway mark of
    // 22.5 and falls to 0, 40 rises to 45 and 80 to 90.
    for (const Case& c : {Case{20, 0}, Case{40, 45}, Case{80, 90}}) {
        const double r = c.degrees * M_PI / 180.0;
        s.move(start + CVector3d(10 * std::cos(r), 10 * std::sin(r), 0), 1, Qt::ShiftModifier);
        const CVector3d d = tool->getLine()->points.last() - start;
        EXPECT_NEAR(std::atan2(d.m_Y, d.m_X) * 180.0 / M_PI, c.expected, 1e-9) << c.degrees;
    }
    // The clicked vertex is where Shift put the end, and the next segment starts there.
    s.press({});
    // Index 0 is the start, so index 1 is the vertex just clicked. That press was sent at the
    // origin without Shift, so the place can only come from the last move.
    const CVector3d vertex = tool->getLine()->points.at(1);
    // Seen from the vertex this is about 5.7 degrees, which Shift flattens to 0; the moving end
    // therefore has the vertex's own y.
    s.move(vertex + CVector3d(10, 1, 0), 1, Qt::ShiftModifier);
    EXPECT_NEAR(tool->getLine()->points.last().m_Y, vertex.m_Y, 1e-9);
}

// --- texts ---

TEST(PageText, TheDialogsAnswerDecidesWhetherTheNewTextStays)
{
    PageToolStage s;
    s.starts.startNewText();
    s.editor.answer = [](const IPageTextEditor::LiveChanges& live) -> std::optional<QString> {
        live.textChanged("Sha");
        live.textChanged("Shaft");
        return QString("Shaft");
    };
    // Taken before the click, so that the difference counts this text only: exactly two repaints,
    // as many as the answer makes live changes.
    const int repaints = s.ctx().views.repaints;
    s.click({4, 5, 0});
    ASSERT_EQ(s.items().size(), 1);
    auto text = s.items().first().dynamicCast<DocText>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getText(), "Shaft");
    expectNear(text->getPosition(), {4, 5, 0});
    EXPECT_EQ(s.ctx().views.repaints - repaints, 2);
    ASSERT_EQ(s.editor.calls.size(), 1);
    EXPECT_FALSE(s.editor.calls[0].custom);
    EXPECT_EQ(s.editor.calls[0].text, "");

    s.editor.answer = [](const IPageTextEditor::LiveChanges& live) -> std::optional<QString> {
        live.textChanged("typed, then cancelled");
        return std::nullopt;
    };
    s.click({6, 5, 0});
    // An empty QString is still an answer, unlike nullopt, which is a cancel. Both must take the
    // new text away, so the list below holds only the first one.
    s.editor.answer = [](const IPageTextEditor::LiveChanges&) -> std::optional<QString> { return QString(); };
    s.click({8, 5, 0});
    EXPECT_EQ(s.items(), QList<DocItemPtr>{text});

    s.rrelease();
    EXPECT_EQ(s.ctx().toolNames(), QStringList{"Idle"});
}

TEST(PageText, EditingAppliesLiveAndACancelRestoresTextAndSettings)
{
    PageToolStage s;
    auto text = addText(s, {0, 0, 0}, "Well 4");
    s.starts.startEditDocText();
    EXPECT_EQ(s.ctx().views.cursors.last(), GunpointCursorRed);

    // A copy, so the text keeps its own settings until the dialog reports the change.
    ItemsSettings red = text->getSettings();
    red.textColor = Qt::red;
    s.editor.answer = [&](const IPageTextEditor::LiveChanges& live) -> std::optional<QString> {
        live.settingsChanged(true, red);
        live.textChanged("Well 5");
        // Checked while the dialog is still open: the changes must reach the item at once, not
        // only when an answer comes back.
        EXPECT_TRUE(text->hasCustomSettings());
        EXPECT_EQ(text->getText(), "Well 5");
        return std::nullopt;
    };
    s.click({0, 0.2, 0});
    ASSERT_EQ(s.editor.calls.size(), 1);
    EXPECT_EQ(s.editor.calls[0].text, "Well 4");
    // The cancel undoes both live changes, including the flag that the text has settings of its
    // own.
    EXPECT_FALSE(text->hasCustomSettings());
    EXPECT_EQ(text->getText(), "Well 4");
    EXPECT_FALSE(s.doc.document.getSelectedItem());

    s.editor.answer = [&](const IPageTextEditor::LiveChanges& live) -> std::optional<QString> {
        live.settingsChanged(true, red);
        // No live text change comes before this answer, so the new text can only be applied from
        // the returned value; the red settings were applied live and stay.
        return QString("Well 6");
    };
    s.click({0, 0.2, 0});
    EXPECT_EQ(text->getText(), "Well 6");
    EXPECT_TRUE(text->hasCustomSettings());
    EXPECT_EQ(text->getSettings().textColor, QColor(Qt::red));

    // Empty page space, and a view without the sheet: no dialog.
    s.click({40, 40, 0});
    s.click({0, 0, 0}, 2);
    EXPECT_EQ(s.editor.calls.size(), 2);
}

TEST(PageText, ACarriedTextFollowsThePointerUntilTheNextClick)
{
    PageToolStage s;
    // The length runs along y = -20 from x = -20 to 20, so the click at (0, -20) hits its middle.
    // Refusing it shows that the tool picks by kind of item, not merely by place.
    auto length = QSharedPointer<Length>::create(1);
    s.doc.document.addItem(length);
    length->edit({-20, -20, 0}, {20, -20, 0});
    auto text = addText(s, {0, 0, 0}, "Gate");
    s.starts.startMoveDocText();
    auto tool = s.top<moveDocTextFunction>();

    EXPECT_FALSE(s.click({0, -20, 0})); // a length is no text
    EXPECT_FALSE(tool->getCarriedText());
    EXPECT_TRUE(s.click({0, 0.2, 0}));
    EXPECT_EQ(tool->getCarriedText(), text);
    EXPECT_TRUE(text->highlighted());
    s.move({5, 6, 0});
    // The text was picked up 0.2 above its position, but it moves to the pointer itself; that
    // offset is not kept.
    expectNear(text->getPosition(), {5, 6, 0});
    s.click({7, 8, 0});
    expectNear(text->getPosition(), {7, 8, 0});
    EXPECT_FALSE(tool->getCarriedText());
    EXPECT_FALSE(s.doc.document.getSelectedItem());

    // Carried when the tool ends: it stays where it is.
    s.click({7, 8.2, 0});
    s.move({1, 1, 0});
    s.rpress();
    s.rrelease();
    expectNear(text->getPosition(), {1, 1, 0});
    EXPECT_FALSE(s.doc.document.getSelectedItem());
    EXPECT_EQ(s.ctx().toolNames(), QStringList{"Idle"});
}

// --- deleting, moving the sheet ---

TEST(PageDelete, AClickChoosesTheItemAndTheNextDeletesIt)
{
    PageToolStage s;
    auto text = addText(s, {0, 0, 0}, "Keep");
    auto length = QSharedPointer<Length>::create(1);
    s.doc.document.addItem(length);
    length->edit({-20, -20, 0}, {20, -20, 0});
    s.starts.startDeletePageMarkersFunction();
    auto tool = s.top<DeletePageMarkersFunction>();
    EXPECT_EQ(s.ctx().views.cursors.last(), GunpointCursor);

    s.click({40, 40, 0});
    EXPECT_EQ(tool->getMode(), DeletePageMarkersFunction::FindElement);
    s.click({0, -20, 0});
    EXPECT_EQ(tool->getMode(), DeletePageMarkersFunction::RemoveElement);
    EXPECT_TRUE(length->highlighted());
    // A right release chooses again where it is.
    EXPECT_TRUE(s.rrelease({0, 0.2, 0}));
    EXPECT_EQ(s.doc.document.getSelectedItem(), text);
    s.rrelease({0, -20, 0});
    EXPECT_EQ(s.doc.document.getSelectedItem(), length);
    // Nothing lies at (40, 40), yet the chosen length goes: the second click confirms the choice
    // wherever it falls. Before a choice, the same click did nothing.
    s.click({40, 40, 0});
    EXPECT_EQ(s.items(), QList<DocItemPtr>{text});
    EXPECT_EQ(tool->getMode(), DeletePageMarkersFunction::FindElement);
}

TEST(PageMoveSheet, TheSheetFollowsThePointerAndARightPressPutsItBack)
{
    PageToolStage s;
    // Kept as the base for every check, because the sheet moves by the difference between the
    // pointer and the first click, not to the pointer.
    const CVector3d origin = s.doc.document.getPageOrigin(1);
    s.starts.startMoveSheetFunction();
    auto tool = s.top<MoveSheetFunction>();
    s.click({0, 0, 0});
    s.move({3, -2, 0});
    expectNear(s.doc.document.getPageOrigin(1), origin + CVector3d(3, -2, 0));
    s.move({5, 5, 0}, 2); // another view: the sheet stays
    expectNear(s.doc.document.getPageOrigin(1), origin + CVector3d(3, -2, 0));
    s.rpress();
    expectNear(s.doc.document.getPageOrigin(1), origin);
    EXPECT_EQ(tool->getMode(), MoveSheetFunction::DefineStartPoint);

    s.click({0, 0, 0});
    s.click({4, 1, 0});
    expectNear(s.doc.document.getPageOrigin(1), origin + CVector3d(4, 1, 0));
    // The second click has put the sheet down, so this move must no longer carry it.
    s.move({9, 9, 0});
    expectNear(s.doc.document.getPageOrigin(1), origin + CVector3d(4, 1, 0));
    // With no move under way the right press ends the tool; during a move it only put the sheet
    // back and returned to the start point.
    s.rpress();
    EXPECT_EQ(s.ctx().toolNames(), QStringList{"Idle"});
}

// --- starting, ending ---

TEST(PageTools, EveryToolNeedsTheShownSheet)
{
    PageToolStage s;
    // After this call the sheet no longer counts as displayed, which is what each start below must
    // notice.
    s.doc.document.documentState(false, 1, 20.0, 29.0, 500.0, 10.0, 10.0, true, 0.2);
    const Start starts[] = {&PageToolStarts::startAltitudePointFunction,
                            &PageToolStarts::startVerticalMeasureDistanceOnPageFunction,
                            &PageToolStarts::startNewLineFunction,
                            &PageToolStarts::startNewText,
                            &PageToolStarts::startEditDocText,
                            &PageToolStarts::startMoveDocText,
                            &PageToolStarts::startDeletePageMarkersFunction,
                            &PageToolStarts::startMoveSheetFunction};
    for (Start start : starts) {
        // Cleared for each start, so that exactly one message is expected from every tool.
        s.ctx().notifier.clear();
        (s.starts.*start)();
        // Lets anything a start has queued run before the messages and the stack are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(s.messages(), QStringList{"Vexal Viewer|Function requires displayed document."});
        EXPECT_EQ(s.ctx().toolNames(), QStringList{"Idle"});
    }
}

TEST(PageTools, MeasuringToolsNeedPointData)
{
    PageToolStage s;
    s.ctx().shell.pointData = false;
    s.starts.startAltitudePointFunction();
    s.starts.startHorizontalMeasureDistanceOnPageFunction();
    // Started last and without a message of its own: the list below holds only the two refusals,
    // and this tool is on top.
    s.starts.startNewLineFunction(); // needs none
    EXPECT_EQ(s.messages(),
              (QStringList{"Information|Place altitude point function requires at least one point cloud file attached.",
                           "Information|Measure distance on page function requires at least one point cloud file attached."}));
    EXPECT_TRUE(s.top<NewLineFunction>());
}

TEST(PageTools, EndingAToolFromOutsideSettlesItsUnfinishedItem)
{
    // Each tool left in the middle of an item by another tool's start: the item gets what
    // the tool's right click would give it.
    PageToolStage s;
    s.starts.startDirectMeasureDistanceOnPageFunction();
    s.click({1, 1, 0}); // a length whose ends coincide
    // Starting another tool ends the length tool. A single click left both ends at (1, 1), so
    // there is nothing to keep.
    s.starts.startNewLineFunction();
    EXPECT_TRUE(s.items().isEmpty());

    s.click({1, 1, 0}); // a line of one repeated vertex
    s.stack().popFunction();
    EXPECT_TRUE(s.items().isEmpty());

    s.starts.startNewLineFunction();
    s.click({1, 1, 0});
    s.click({5, 1, 0});
    // The moving end at (5, 5) was not clicked, so the line is left with its two clicked vertices
    // when the next tool starts.
    s.move({5, 5, 0});
    s.starts.startAltitudePointFunction();
    ASSERT_EQ(s.items().size(), 1);
    auto line = s.items().first().dynamicCast<Line>();
    EXPECT_EQ(line->points, (QList<CVector3d>{{1, 1, 0}, {5, 1, 0}}));

    s.click({2, 2, 0}); // an altitude point being labelled
    s.stack().startIdleFunction();
    // The unlabelled altitude point is removed when the idle tool takes over, as a right press
    // would do; the finished line is not touched.
    EXPECT_EQ(s.items(), QList<DocItemPtr>{line});
}
