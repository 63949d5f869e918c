/*
 * Exercises Document without a window: showing and hiding a sheet, drawing and picking its items,
 * saving and reading a project, and exporting an image. Every test builds its own DocStage, and
 * most of them put the sheet into view 1 with show() before they act. Results are then read from
 * the document itself, from signal spies, or from the string lists in which the fakes record each
 * lock, redraw, question and export. The expected numbers follow one chain: sheet sizes go in as
 * centimetres, are kept as millimetres, and become world units through the page scale, which is
 * 500 / 1000 = 0.5 units per millimetre for the default 1:500. Tests that change the global
 * appstate put it back at their end, because it outlives them.
 */
#include "DocumentTestSupport.h"

#include "Documents/DocItems/Angle.h"
#include "Documents/DocItems/DocText.h"
#include "Documents/DocItems/Length.h"
#include "Documents/DocItems/Line.h"
#include "Settings/ViewerState.h"
#include "support/RecordingDiscardAsker.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

TEST(Document, ShowingASheetLocksTheViewAndCentresItAtMidDepth)
{
    DocStage s;
    // The spy has to exist before show(), since it counts only signals emitted after it was
    // created.
    QSignalSpy top(&s.document, &Document::deactiveExternalCoords);
    s.show();
    EXPECT_TRUE(s.document.isPageEnabledForView(1));
    EXPECT_TRUE(s.context.shell.calls.contains("lock 1"));
    EXPECT_TRUE(s.view->camera->getRotationLocked());
    EXPECT_EQ(s.view->camera->getProjection(), CAMERA_PROJECTION_ORTHO);
    EXPECT_EQ(top.size(), 1);
    const PageSettings& page = s.document.getPageSettings();
    EXPECT_EQ(page.horizontalSizeInMM, 200.0);
    EXPECT_EQ(page.scale, 0.5);
    const Camera& camera = *s.view->camera;
    // The sheet is 200 x 290 mm, or 100 x 145 world units at 0.5 units per millimetre, so its
    // centre lies 50 and 72.5 units from the corner along the camera's axes.
    const CVector3d centre = s.document.getPageOrigin(1) + camera.getXAxis() * 50.0 + camera.getYAxis() * 72.5;
    const CVector3d inCamera = camera.getGlobalToCamera() * centre;
    EXPECT_NEAR(inCamera.m_X, 0.0, 1e-6);
    EXPECT_NEAR(inCamera.m_Y, 0.0, 1e-6);
    // The camera looks along its negative z axis, so a point halfway between the near and far
    // planes has the negated mean of the two distances as its z.
    EXPECT_NEAR(inCamera.m_Z, -(camera.getNearDistance() + camera.getFarDistance()) / 2.0, 1e-6);
    EXPECT_TRUE(s.manager.calls.isEmpty()); // same scale and point size: only a repaint
}

TEST(Document, AShownSheetKeepsItsCornerAndScalesAboutIt)
{
    DocStage s;
    s.show();
    const CVector3d corner(5, 6, 7);
    // Moving the corner away from where the first show() put it makes the next check meaningful: a
    // second show() that centred the sheet again would overwrite this value.
    s.document.setPageOrigin(1, corner);
    // At 1:1000 a page millimetre covers 1000 / 1000 = 1.0 world unit. The changed scale is what
    // calls for the full render of view 1, while the lock taken by the first show() is not taken
    // again.
    s.show(1, 1000.0);
    EXPECT_EQ(s.document.getPageOrigin(1), corner);
    EXPECT_EQ(s.document.getPageScale(1), 1.0);
    EXPECT_EQ(s.manager.calls, QStringList{"render 1"});
    EXPECT_EQ(s.context.shell.calls.count("lock 1"), 1);
    // A page millimetre is now one world unit along the camera's axes.
    const QSharedPointer<CMatrix3d> m = s.document.getPageSettings().localMatrixToView.value(1);
    // The matrix takes page millimetres to world positions, corner included. Subtracting the
    // corner leaves only the scaled offset, 10 mm * 1.0 = 10 units.
    EXPECT_NEAR(((*m) * CVector3d(10, 0, 0) - corner).GetLength(), 10.0, 1e-9);

    // Hiding the sheet still stores the settings passed along with it: 40 cm becomes 400 mm and
    // 1:250 becomes 0.25, ready for the next time it is shown.
    s.document.documentState(false, 1, 30.0, 40.0, 250.0, 5.0, 5.0, false, 0.3);
    EXPECT_FALSE(s.document.isPageEnabled());
    EXPECT_TRUE(s.context.shell.calls.contains("unlock 1"));
    EXPECT_FALSE(s.view->camera->getRotationLocked());
    EXPECT_EQ(s.document.getPageSettings().verticalSizeInMM, 400.0);
    EXPECT_EQ(s.document.getPageSettings().scale, 0.25);
    EXPECT_EQ(s.document.getPageSettings().pointSizeInMM, 0.3);
}

TEST(Document, ViewIdsWithoutAPageMatrixAreRefused)
{
    DocStage s;
    // View 16 does exist in the manager, so the refusal below comes from the id itself. The
    // document still records 16 as its current view, although no page is enabled there.
    s.manager.views[16] = s.views.makeView(Viewport(0, 0, 400, 300, 16, 0));
    s.document.documentState(true, 16, 20, 29, 500, 10, 10, true, 0.2);
    EXPECT_FALSE(s.document.isPageEnabled());
    EXPECT_EQ(s.document.getCurrentViewId(), 16);
    s.document.setPageOrigin(16, {1, 1, 1});
    // Setting an origin for such an id is ignored, and reading it gives the zero vector.
    EXPECT_EQ(s.document.getPageOrigin(16), CVector3d());
    s.document.documentState(true, 3, 20, 29, 500, 10, 10, true, 0.2); // no such view
    EXPECT_FALSE(s.document.isPageEnabled());
}

TEST(Document, FontPixelsShadowAndFrameColour)
{
    DocStage s;
    s.show();
    Camera camera;
    // Ten points are 10 * 25.4 / 72 = 3.53 mm, which at 0.5 units per millimetre is 1.76 world
    // units. Divided by a pixel size of 0.05 that gives 35.3, reported as 35.
    EXPECT_EQ(s.document.getFontPixelSize(10, DocView(1, camera, 100, 100, 0.05)), 35);

    s.document.setBackgroundColor(QColor(80, 150, 255));
    RecordingRenderingEngine engine;
    s.document.render(engine, *s.view);
    const auto triangles = engine.drawsOf(RecordingRenderingEngine::Triangles);
    ASSERT_EQ(triangles.size(), 2u); // margin strips, then the shadow
    EXPECT_EQ(triangles[1].count, 4);
    // The shadow is the background with 100 taken from each channel and held at zero: 80 gives 0,
    // 150 gives 50 and 255 gives 155.
    EXPECT_EQ(triangles[1].color(0), QColor(0, 50, 155));
    // The shadow is three screen pixels wide whatever the scale. Its vertices are in page
    // millimetres, so the world width of three pixels is divided by the 0.5 units per millimetre.
    EXPECT_NEAR(triangles[1].x(0), 3.0 * s.view->getPixelSize() / 0.5, 1e-5);
    const auto lines = engine.drawsOf(RecordingRenderingEngine::Lines);
    ASSERT_EQ(lines.size(), 2u); // grid frame, sheet outline
    EXPECT_EQ(lines[1].lineWidth, 1.0f);
    // Every transformation pushed while drawing has to be popped and the depth test switched on
    // again, or whatever is drawn after the sheet would inherit its state.
    EXPECT_EQ(engine.transformationDepth, 0);
    EXPECT_TRUE(engine.depthTest);
}

TEST(Document, TextsAreHitFirstAndSelectionHighlights)
{
    DocStage s;
    s.show();
    auto length = QSharedPointer<Length>::create(1);
    length->edit({20, 50, 0}, {80, 50, 0});
    auto text = QSharedPointer<DocText>::create(1);
    text->setPosition({50, 50, 0});
    text->setText("Over the length");
    s.document.addItem(length);
    s.document.addItem(text);
    // The text was added last and stands at the head of the list.
    EXPECT_EQ(s.document.getItems().first(), text);

    const DocView view(*s.view);
    // Two pixels above the length's line and the text's position, a point meant to be within reach
    // of both items, so the result shows which one wins. Taking the distance from the pixel size
    // keeps it valid at any zoom.
    const CVector3d onBoth(50, 50 + 2 * view.pixelSize, 0);
    EXPECT_TRUE(s.document.selectItem(onBoth, view));
    EXPECT_EQ(s.document.getSelectedItem(), text);
    EXPECT_TRUE(text->highlighted());

    // Emptied so that the comparison below sees only the redraw caused by dropping the selection.
    s.context.views.calls.clear();
    // A click that hits nothing returns false but still has an effect: it clears the selection,
    // takes the highlight off the text and redraws view 1.
    EXPECT_FALSE(s.document.selectItem({5, 95, 0}, view));
    EXPECT_FALSE(s.document.getSelectedItem());
    EXPECT_FALSE(text->highlighted());
    EXPECT_EQ(s.context.views.calls, QStringList{"render 1"});

    // This point is on the length's line and 20 units left of the text's position, so the length
    // can be picked although the text comes first in the list.
    EXPECT_TRUE(s.document.selectItem({30, 50, 0}, view));
    EXPECT_EQ(s.document.getSelectedItem(), length);
    s.document.deleteSelectedItem();
    EXPECT_EQ(s.document.getItems().size(), 1);
    EXPECT_FALSE(s.document.getSelectedItem());
    EXPECT_TRUE(s.manager.calls.contains("renderAll"));

    s.document.selectItem(onBoth, view);
    // Removing the selected item must also end the selection, otherwise the document would go on
    // pointing at an item it no longer lists.
    s.document.removeItem(text);
    EXPECT_FALSE(s.document.getSelectedItem());
    EXPECT_TRUE(text->highlighted()); // the flag stays with the item
    s.document.removeItem(text);      // not listed: nothing
}

// Items the project holds ask the sheet's own question; items drawn since go only after the
// project's question, which names them.
TEST(Document, ClearItemsAsksAndNeedsAShownSheet)
{
    DocStage s;
    RecordingDiscardAsker project;
    // The global project is given the address of a local object, so the pointer is taken back on
    // the last line, before that object is destroyed.
    appstate.project.setAsker(&project);
    s.document.addItem(QSharedPointer<Line>::create(1));
    // A hidden sheet is refused before any question is put: the user gets a message, and the line
    // stays.
    EXPECT_FALSE(s.document.clearDocumentElements());
    EXPECT_EQ(s.context.notifier.messageTexts(),
              QStringList{"Vexal Viewer|Function requires displayed document."});
    s.show();
    // The line was drawn since the project last held the work, so the project's asker is used and
    // its "no" stops the deletion. The sheet's own dialog must stay silent, or the user would be
    // asked twice.
    EXPECT_FALSE(s.document.clearDocumentElements());
    EXPECT_EQ(s.document.getItems().size(), 1) << "No keeps the line";
    ASSERT_EQ(project.asked.size(), 1);
    EXPECT_TRUE(project.asked[0].contains("Items of the sheet")) << project.asked[0].toStdString();
    EXPECT_TRUE(s.dialogs.questions.isEmpty());

    // Held by the project (saved): the sheet asks its own question.
    appstate.project.workKept();
    // From here the answer comes from the sheet's own dialog: cancel keeps the line, and only ok
    // empties the list.
    s.dialogs.ok = false;
    EXPECT_FALSE(s.document.clearDocumentElements());
    EXPECT_EQ(s.document.getItems().size(), 1);
    EXPECT_EQ(s.dialogs.questions, QStringList{"Vexal Viewer|Do you want to delete all items ?"});
    s.dialogs.ok = true;
    EXPECT_TRUE(s.document.clearDocumentElements());
    EXPECT_TRUE(s.document.getItems().isEmpty());
    // An empty list counts as success without a question, which is why the totals below stay at
    // two for the sheet and one for the project.
    EXPECT_TRUE(s.document.clearDocumentElements()); // nothing to ask
    EXPECT_EQ(s.dialogs.questions.size(), 2);
    EXPECT_EQ(project.asked.size(), 1);
    // The deletion is a change no project holds yet.
    EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::NewProject).sheetItemsChanged);
    EXPECT_EQ(appstate.project.row(ProjectRowKind::Sheet, kSheetRow)->state, ProjectRowState::Edited);
    appstate.project.setAsker(nullptr);
}

TEST(Document, ItemsGetTenPointTextsOrTheirOwnPointSize)
{
    DocStage s;
    s.show();
    auto plain = QSharedPointer<DocText>::create(1);
    plain->setPosition({40, 40, 0});
    auto own = QSharedPointer<DocText>::create(1);
    own->setPosition({60, 60, 0});
    ItemsSettings custom;
    custom.pointFontSize = 14;
    own->setCustomSettings(custom);
    own->enableCustomSettings();
    // The 20 point font given here must not decide the size of the texts: the plain one is still
    // drawn at 10 points and the other at its own 14.
    s.document.setElementsFont(QFont(QString(), 20));
    s.document.addItem(plain);
    s.document.addItem(own);
    RecordingRenderingEngine engine;
    s.document.render(engine, *s.view);
    ASSERT_EQ(engine.texts.size(), 2);
    // The text added last is drawn first, so index 1 is the plain one: 10 * 25.4 / 72 = 3.53 mm
    // against 4.94 mm for 14 points.
    EXPECT_NEAR(engine.texts[1].mmFontSize, 10 * 25.4 / 72, 1e-5);
    EXPECT_NEAR(engine.texts[0].mmFontSize, 14 * 25.4 / 72, 1e-5);

    s.document.setItemsVisibility(false);
    engine.clearRecord();
    s.document.render(engine, *s.view);
    EXPECT_TRUE(engine.texts.isEmpty());
}

TEST(Document, ProjectRoundTripReplacesTheItemsPresent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("project.qvp");
    {
        // The block ends the life of the writing QSettings, whose destructor stores pending
        // changes, so the file is complete before the next block opens it.
        DocStage s;
        s.show();
        s.document.setPageOrigin(1, {1, 2, 3});
        auto length = QSharedPointer<Length>::create(1);
        length->edit({20, 50, 0}, {80, 50, 0});
        auto text = QSharedPointer<DocText>::create(1);
        text->setText("A");
        s.document.addItem(length);
        s.document.addItem(text);
        QSettings qs(path, QSettings::IniFormat);
        s.document.writeToSettings(qs);
    }
    {
        QSettings qs(path, QSettings::IniFormat);
        EXPECT_EQ(qs.value("Document/currentViewId").toInt(), 1);
        // QSettings numbers array entries from 1 in its keys, so Items/1 is the head of the list,
        // the text that was added last.
        EXPECT_EQ(qs.value("Document/Items/1/type").toString(), QString("class DocText"));
        EXPECT_EQ(qs.value("Document/Items/2/type").toString(), QString("class Length"));
        EXPECT_TRUE(qs.contains("DocumentGrid/lineWidthSize"));
    }
    DocStage s;
    s.document.addItem(QSharedPointer<Line>::create(1)); // an earlier project's item
    QSignalSpy shown(&s.document, &Document::documentShownInProject);
    QSignalSpy page(&s.document, &Document::pageSettingsChanged);
    QSettings qs(path, QSettings::IniFormat);
    // Nothing calls show() on this stage: reading alone has to enable the page, restore its
    // corner, lock the camera and emit each of the two signals once.
    s.document.readFromSettings(qs);
    ASSERT_EQ(s.document.getItems().size(), 2);
    EXPECT_EQ(s.document.getItems()[0]->typeName(), QString("class DocText"));
    // The cast yields null for another type, so this line checks the order of the items and the
    // stored geometry together.
    EXPECT_EQ(s.document.getItems()[1].dynamicCast<Length>()->endPoint, CVector3d(80, 50, 0));
    EXPECT_TRUE(s.document.isPageEnabledForView(1));
    EXPECT_EQ(s.document.getPageOrigin(1), CVector3d(1, 2, 3));
    EXPECT_TRUE(s.view->camera->getRotationLocked());
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(page.size(), 1);

    // A project without a document leaves no item of the one before.
    QSettings empty(dir.filePath("empty.qvp"), QSettings::IniFormat);
    s.document.readFromSettings(empty);
    EXPECT_TRUE(s.document.getItems().isEmpty());
}

TEST(Document, UnknownTypesAndIncompleteAnglesAreSkippedOnReading)
{
    QTemporaryDir dir;
    QSettings qs(dir.filePath("p.qvp"), QSettings::IniFormat);
    // The entries are written by hand because the document itself would not produce an unknown
    // type or an angle without points.
    qs.setValue("Document/currentViewId", 1);
    qs.beginGroup("Document");
    qs.beginWriteArray("Items", 3);
    qs.setArrayIndex(0);
    qs.setValue("type", "class Line");
    qs.setValue("idView", 1);
    qs.setArrayIndex(1);
    qs.setValue("type", "class Polygon");
    // The angle gets a type and nothing else. It is dropped for its missing points, the polygon
    // for its unknown type, and neither stops the reading of the line before them.
    qs.setArrayIndex(2);
    qs.setValue("type", "class Angle");
    qs.endArray();
    qs.endGroup();
    DocStage s;
    s.document.readFromSettings(qs);
    ASSERT_EQ(s.document.getItems().size(), 1);
    EXPECT_EQ(s.document.getItems()[0]->typeName(), QString("class Line"));
}

// A project is outside bytes: the sizes its arrays claim are bounded by the entries it holds,
// so two billion claimed items or vertices cost nothing.
TEST(Document, ArraySizesAProjectClaimsAreBoundedByWhatItHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.qvp");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written as raw text, because QSettings would store array sizes that match the entries. In
    // the INI format a backslash in a key separates groups, so Items\size is read as Items/size.
    // The claimed 2000000000 still fits a 32-bit int, so it arrives as a valid number and not as a
    // failed conversion.
    file.write("[Document]\ncurrentViewId=1\nItems\\size=2000000000\nItems\\1\\type=class Line\n"
               "Items\\1\\idView=1\nItems\\1\\points\\size=2000000000\n"
               "Items\\1\\points\\1\\point_x=1\nItems\\1\\points\\2\\point_x=2\n"
               "Items\\2\\type=class Angle\nItems\\2\\idView=1\nItems\\2\\linePoints\\size=2000000000\n");
    file.close();
    QSettings qs(path, QSettings::IniFormat);
    DocStage s;
    s.document.readFromSettings(qs);
    // The angle claims two billion points but holds none, so it is skipped as incomplete. The line
    // keeps just the two vertices that have entries.
    ASSERT_EQ(s.document.getItems().size(), 1);
    const auto line = s.document.getItems()[0].dynamicCast<Line>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->points.size(), 2);
}

TEST(Document, ToolBarActionsInTheirOrder)
{
    DocStage s;
    const QList<QAction*> actions = s.document.createActions({});
    // The count includes the separator at index 11, which is why the list of texts below has an
    // empty string in that place.
    ASSERT_EQ(actions.size(), 19);
    EXPECT_TRUE(actions[11]->isSeparator());
    const QStringList texts{"Place altitude point", "Length horizontal", "Length vertical", "Length direct",
                            "Solid line", "Dotted line", "Measure angle (three points)",
                            "Measure angle to vertical plane", "Measure angle to horizontal plane",
                            "Measure angle between two vectors", "Place text", "", "Edit text", "Move text",
                            "Delete item", "Clear items", "Move sheet", "Reset sheet", "Save document image"};
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(actions[i]->text(), texts[i]) << i;
    EXPECT_EQ(actions[0]->toolTip(), texts[0]);
    // With the sheet hidden, placing and deleting are disabled. Clear, reset and save stay enabled
    // and answer with a message when there is no sheet to act on.
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[14]->isEnabled());
    EXPECT_TRUE(actions[15]->isEnabled());
    EXPECT_TRUE(actions[17]->isEnabled());
    EXPECT_TRUE(actions[18]->isEnabled());
    EXPECT_EQ(actions[14], s.document.ActionDeletePageMarker);

    actions[17]->trigger(); // reset while hidden
    EXPECT_EQ(s.context.notifier.messageTexts().size(), 1);
}

TEST(Document, ExportAppendsTheFilterSuffixUnlessTheNameEndsInOneAndAsksForSixHundredDotsPerInch)
{
    DocStage s;
    // Despite its name, copyToClipboard asks for a file name and hands the view manager a
    // high-resolution rendering. Without a shown sheet it only notifies.
    s.document.copyToClipboard();
    EXPECT_EQ(s.context.notifier.messageTexts().size(), 1);
    s.show();
    // The dialog returns the chosen filter and the typed name, and written is the name that must
    // reach the export.
    struct Case {
        const char* filter;
        const char* typed;
        const char* written;
    };
    // A name is kept if it ends in any suffix of the chosen filter, whatever its case. Otherwise
    // the filter's last suffix is added, so the TIFF filter adds .tiff. The dot counts: sheettif
    // has no suffix and becomes sheettif.tiff.
    const Case cases[] = {
        {"BMP (*.bmp)", "/tmp/sheet", "/tmp/sheet.bmp"},
        {"BMP (*.bmp)", "/tmp/sheet.bmp", "/tmp/sheet.bmp"},
        {"TIFF (*.tif *.tiff)", "/tmp/sheet.tif", "/tmp/sheet.tif"},
        {"TIFF (*.tif *.tiff)", "/tmp/sheet.TIFF", "/tmp/sheet.TIFF"},
        {"TIFF (*.tif *.tiff)", "/tmp/sheet.png", "/tmp/sheet.png.tiff"}, // another filter's suffix
        {"TIFF (*.tif *.tiff)", "/tmp/sheettif", "/tmp/sheettif.tiff"},
        {"PNG (*.png)", "/tmp/a", "/tmp/a.png"},
        {"PNG (*.png)", "/tmp/a.png", "/tmp/a.png"},
        {"PNG (*.png)", "/tmp/a.png.old", "/tmp/a.png.old.png"},
        {"JPG (*.jpg)", "/tmp/a", "/tmp/a.jpg"},
        {"DXF (*.dxf)", "/tmp/a", "/tmp/a.dxf"},
        {"DXF (*.dxf)", "/tmp/a.DXF", "/tmp/a.DXF"},
    };
    for (const Case& c : cases) {
        s.dialogs.filter = c.filter;
        s.dialogs.fileName = c.typed;
        s.document.copyToClipboard();
        ASSERT_FALSE(s.manager.exports.isEmpty());
        EXPECT_EQ(s.manager.exports.last().name, QString(c.written));
    }
    const FakeDocViewManager::Export& e = s.manager.exports.last();
    EXPECT_EQ(e.viewId, 1);
    // 600 dots per inch make a dot 25.4 / 600 = 0.0423 mm on paper. Multiplied by the scale of 0.5
    // this is 0.0212 world units, and the exported rectangle is the sheet's 100 x 145 units.
    EXPECT_NEAR(e.mmPixelSize, 25.4 / 600, 1e-12);
    EXPECT_NEAR(e.pixelSize, 25.4 / 600 * 0.5, 1e-12);
    EXPECT_NEAR(e.rect.m_XMax - e.rect.m_XMin, 100.0, 1e-6);
    EXPECT_NEAR(e.rect.m_YMax - e.rect.m_YMin, 145.0, 1e-6);
    EXPECT_EQ(s.dialogs.titles.first(),
              QString("Save document image / data|PNG (*.png);;BMP (*.bmp);;JPG (*.jpg);;TIFF (*.tif *.tiff);;DXF (*.dxf)"));

    const int before = int(s.manager.exports.size());
    // An empty file name is how the dialog reports a cancel, and no export may follow it.
    s.dialogs.fileName.clear(); // cancelled
    s.document.copyToClipboard();
    EXPECT_EQ(s.manager.exports.size(), before);
}

// The file dialog asks about the name as typed; a suffix added to it that names an existing
// file is asked about here, and a "no" writes nothing.
TEST(Document, ExportAsksBeforeTheAddedSuffixReplacesAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile existing(dir.filePath("sheet.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    DocStage s;
    s.show();
    s.dialogs.filter = "PNG (*.png)";
    // The project's one question, as every replacing save asks it.
    RecordingDiscardAsker project;
    appstate.project.setAsker(&project);
    struct Case {
        const char* typed;
        bool ok;
        bool asked;
        bool exported;
    };
    // The first two cases become sheet.png, which exists, so the answer decides. The third was
    // typed in full and is not asked about again, and other.png does not exist. The fake manager
    // writes no files, so one case cannot change the next.
    for (const Case& c : {Case{"sheet", false, true, false}, Case{"sheet", true, true, true},
                          Case{"sheet.png", false, false, true}, Case{"other", false, false, true}}) {
        SCOPED_TRACE(std::string(c.typed) + (c.ok ? " ok" : " cancel"));
        s.dialogs.fileName = dir.filePath(c.typed);
        project.yes = c.ok;
        project.asked.clear();
        const qsizetype before = s.manager.exports.size();
        s.document.copyToClipboard();
        const QString sheet = dir.filePath("sheet.png");
        // The recorded question holds the action's number, the path and the text shown, where the
        // path appears with the platform's own separators.
        EXPECT_EQ(project.asked,
                  c.asked ? QStringList{QString::number(int(DiscardingAction::ReplaceFile)) + "|" + sheet + "|"
                                        + QDir::toNativeSeparators(sheet)
                                        + " already exists: saving replaces it.\nDo you want to replace it?"}
                          : QStringList{});
        EXPECT_TRUE(s.dialogs.questions.isEmpty());
        EXPECT_EQ(s.manager.exports.size(), before + (c.exported ? 1 : 0));
    }
    appstate.project.setAsker(nullptr);
}

TEST(Document, TakingThePageOffUnlocksUnlessASectionHoldsTheView)
{
    DocStage s;
    s.show();
    QSignalSpy disable(&s.document, &Document::disableDocument);
    // An unlocked view only makes the document emit a request. The page stays enabled until
    // disablePage() is called for its view.
    s.document.viewIsUnlocked(1);
    EXPECT_EQ(disable.size(), 1);
    s.document.disablePage(2); // another view: nothing
    EXPECT_TRUE(s.document.isPageEnabled());
    // A section plane on view 1 needs the same rotation lock, so taking the page off must leave
    // the lock in place.
    s.context.sections.sectionPlanes[1] = {CPlane()};
    s.document.disablePage(1);
    EXPECT_FALSE(s.document.isPageEnabled());
    EXPECT_FALSE(s.context.shell.calls.contains("unlock 1"));

    // A second stage without a section shows the opposite outcome, free of the calls recorded on
    // the first.
    DocStage t;
    t.show();
    t.document.disablePage(1);
    EXPECT_TRUE(t.context.shell.calls.contains("unlock 1"));
    EXPECT_FALSE(t.view->camera->getRotationLocked());
    // An edited section asks for the sheet to be taken off (the inspectors do it).
    QSignalSpy asked(&t.document, &Document::disableDocument);
    t.document.crossSectionEdited();
    EXPECT_EQ(asked.size(), 1);
}

// A sheet's scale is true in the active system's unit: under a system in feet, 1:500 puts
// 0.5 m (1.64 ft) under a page millimetre. The system in metres is made active again at the end.
TEST(Document, TheScaleIsTrueInASystemInFeet)
{
    ASSERT_TRUE(appstate.coordInfo.Initialize()) << "the EPSG tables are built beside the test";
    ASSERT_TRUE(appstate.coordInfo.SetActive(2994)) << "NAD83(HARN) / Oregon GIC Lambert (ft)";
    // The destructor restores the metric system on every way out, including a failed ASSERT, which
    // returns from the test at once. Later tests rely on metres for their scales.
    struct Metres {
        ~Metres() { appstate.coordInfo.SetActive(2180); }
    } metres;
    ASSERT_EQ(appstate.coordInfo.linearUnit().symbol, QString("ft"));
    DocStage s;
    s.show(1, 500.0);
    // The ground length under a page millimetre is worked out in metres and then divided by the
    // 0.3048 m of a foot.
    EXPECT_NEAR(s.document.getPageSettings().scale, 0.5 / 0.3048, 1e-12);
    // 200 mm of page span 100 m of ground, 328.08 ft.
    const QSharedPointer<CMatrix3d> m = s.document.getPageSettings().localMatrixToView.value(1);
    const CVector3d corner = s.document.getPageOrigin(1);
    EXPECT_NEAR(((*m) * CVector3d(200, 0, 0) - corner).GetLength() * 0.3048, 100.0, 1e-9);
}
