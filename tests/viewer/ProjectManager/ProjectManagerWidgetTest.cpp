// The panel as a whole: construction, the context menu and its dispatch, selection and the
// inspectors, removal in two passes, boxes and zoom, clearing the tree.
#include "PanelFixture.h"

#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/TreeViewTipDelegate.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <stdexcept>

// A panel given no services at all throws while it is being built, so missing wiring shows there
// and not at the first use of a null pointer.
TEST(ProjectManagerWidgetServices, AreRequired)
{
    EXPECT_THROW(ProjectManagerWidget(ProjectPanelServices{}), std::logic_error);
}

TEST_F(PanelFixture, BuildsTheDockWithItsTreeView)
{
    EXPECT_EQ(panel->objectName(), "ProjectManagerWidget");
    EXPECT_EQ(panel->windowTitle(), "Project Manager");
    EXPECT_EQ(panel->projectView()->objectName(), "projectView");
    EXPECT_EQ(panel->projectView()->model(), panel->model());
    EXPECT_EQ(panel->projectView()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // True while no cloud is listed, and true again once the last one has been removed, as the
    // removal tests below check.
    EXPECT_TRUE(panel->isFirstCloud());
}

TEST_F(PanelFixture, ContextMenuIsNotReentrantAndComesBackAfterAChoice)
{
    velkorEntry* a = addCloud("a.las", cloud(10));
    select({a});
    int menusShown = 0;
    // As the context object of the timers it cancels those still pending when it is destroyed.
    // Their callback refers to locals of this test.
    QObject alive; // no look for a menu outlives the test
    // Each menu that opens asks (while it is open) for another one, then is closed.
    std::function<void()> onMenu = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // The popup may not be up yet, so the look is repeated every 10 ms until there is one.
            QTimer::singleShot(10, &alive, onMenu);
            return;
        }
        ++menusShown;
        emit panel->projectView()->customContextMenuRequested(QPoint(1, 1)); // ignored while open
        menu->close();
    };
    for (int i = 0; i < 2; ++i) {
        // The look is scheduled before the request, because the emit returns only after the menu
        // has closed; the timer fires in the menu's own event loop.
        QTimer::singleShot(10, &alive, onMenu);
        emit panel->projectView()->customContextMenuRequested(QPoint(1, 1));
    }
    // One menu for each pass. If the guard against a second menu stayed set after the first had
    // closed, the second request would open nothing and the count would stay at 1.
    EXPECT_EQ(menusShown, 2);
}

TEST_F(PanelFixture, DisplayEntriesActOnEverySelectedRow)
{
    velkorEntry* a = addCloud("a.las", cloud(10));
    velkorEntry* b = addCloud("b.las", cloud(10));
    select({a, b});
    // The entry is found by its full text, with the & of the shortcut. It is dispatched for row a
    // but acts on the selection, which is why the other row is checked too.
    panel->dispatchMenuEntry(a, "Display O&ff");
    EXPECT_TRUE(fileOf(a).views.isEmpty());
    EXPECT_TRUE(fileOf(b).views.isEmpty());
    panel->dispatchMenuEntry(a, "Display &On");
    // Display On puts the cloud in each of the four views, even though the entry before had taken
    // it out of them.
    EXPECT_EQ(fileOf(b).views, (QSet<int>{1, 2, 3, 4}));
}

TEST_F(PanelFixture, ZoomToFitPromptsForAViewportUnlessTheGroupIsEmptyOrTheBoxIsZero)
{
    // An empty group has nothing to fit, so not even the status message is sent.
    select({clouds()});
    panel->dispatchMenuEntry(clouds(), "Zoom to fit");
    EXPECT_TRUE(shell.calls.isEmpty()) << shell.calls.join(", ").toStdString();

    velkorEntry* a = addCloud("a.las", cloud(10, makeBox(0, 0, 0, 5, 5, 5)));
    // This box has a volume, yet its upper corner at (0,0,0) makes it count as zero. The message
    // is sent all the same, so the two cases below differ just in the chooseViewport call.
    velkorEntry* zero = addCloud("zero.las", cloud(10, makeBox(-5, -5, -5, 0, 0, 0)));
    // Drops whatever adding the clouds recorded, since the whole list is compared next.
    shell.calls.clear();
    select({zero});
    panel->dispatchMenuEntry(zero, "Zoom to fit");
    EXPECT_EQ(shell.calls, QStringList{"message Zoom to fit: Select viewport"}); // box max (0,0,0): no tool

    shell.calls.clear();
    select({a});
    panel->dispatchMenuEntry(a, "Zoom to fit");
    EXPECT_EQ(shell.calls, (QStringList{"message Zoom to fit: Select viewport", "chooseViewport"}));
}

TEST_F(PanelFixture, BoundingBoxStartsFromTheFirstRowEvenWhenItIsHidden)
{
    velkorEntry* hidden = addCloud("h.las", cloud(10, makeBox(-100, -50, -5, -90, -40, -1)));
    velkorEntry* shown = addCloud("s.las", cloud(10, makeBox(0, 0, 0, 10, 20, 30)));
    hidden->setData(node::visCol, false);
    // The hidden first row still counts: XMin is -100 from it, where the shown cloud alone would
    // give 0. YMax is the larger of -40 and 20, ZMax the larger of -1 and 30.
    const SDoubleBBox box = panel->calculateBoundBox({indexOf(hidden), indexOf(shown)});
    EXPECT_EQ(box.m_XMin, -100);
    EXPECT_EQ(box.m_YMax, 20);
    EXPECT_EQ(box.m_ZMax, 30);
    // Without rows the box comes back as zeros, so a caller gets plain numbers and not limits
    // turned inside out.
    const SDoubleBBox none = panel->calculateBoundBox({});
    EXPECT_EQ(none.m_XMin, 0);
    EXPECT_EQ(none.m_ZMax, 0);
}

TEST_F(PanelFixture, SelectAllNoneAndInvertActOnTheGroupsRows)
{
    velkorEntry* a = addCloud("a.las");
    velkorEntry* b = addCloud("b.las");
    velkorEntry* c = addCloud("c.las");
    QItemSelectionModel* s = panel->projectView()->selectionModel();
    // The clicked row merely names the group: nothing is selected yet, and still the three clouds
    // under the same parent are.
    panel->dispatchMenuEntry(b, "Select All");
    EXPECT_EQ(panel->getSelectedRows().size(), 3);
    panel->dispatchMenuEntry(a, "Select None");
    EXPECT_TRUE(panel->getSelectedRows().isEmpty());
    select({b});
    // With b selected out of a, b and c, the inversion leaves a and c.
    panel->dispatchMenuEntry(b, "Invert Selection");
    EXPECT_TRUE(s->isSelected(indexOf(a)));
    EXPECT_FALSE(s->isSelected(indexOf(b)));
    EXPECT_TRUE(s->isSelected(indexOf(c)));
}

TEST_F(PanelFixture, SaveEditionSavesReadyCloudsOnly)
{
    velkorEntry* a = addCloud("a.las");
    // Left without the call of addLASConverted(), so it is listed but not ready.
    velkorEntry* busy = addCloud("busy.las", {}, false);
    addCloud("c.las");
    select({clouds()});
    // The group row stands for the clouds under it. They are saved in list order, and the one that
    // is not ready is passed over.
    panel->dispatchMenuEntry(clouds(), "Save edition");
    EXPECT_EQ(shell.calls.filter("save "), (QStringList{"save " + pathOf(a), "save " + scratch.filePath("c.las")}));
    shell.calls.clear();
    // A cloud that is not ready is skipped even when it is selected by itself and not through the
    // group.
    select({busy, a});
    panel->dispatchMenuEntry(a, "Save edition");
    EXPECT_EQ(shell.calls.filter("save "), QStringList{"save " + pathOf(a)});
}

TEST_F(PanelFixture, AddOnTheMissionGroupWithAMissionWarns)
{
    // A node attaches itself to the parent it is given, which then owns it. A plain node is
    // enough, as the panel looks for a child under the group.
    new node(model().missions); // a loaded mission
    panel->dispatchMenuEntry(model().missions, "&Add");
    EXPECT_TRUE(notifier.hasStatus("Mission already exists", mlWarning));
}

TEST_F(PanelFixture, SelectingACloudShowsTheCloudInspectorInAVisibleDock)
{
    inspectorHost.dock.show();
    velkorEntry* a = addCloud("a.las", cloud(1234));
    select({a});
    // Thousands are parted by a blank, in the inspector as in the status message.
    EXPECT_EQ(panel->cloudInspector().value("Total points").toString(), "1 234");
    // The last message is the one that counts, because select() changes the selection in steps and
    // each step may send its own.
    EXPECT_EQ(messages.last(), "Sum of points in selected clouds:1 234");
}

TEST_F(PanelFixture, TipShowsTheFullPathEscaped)
{
    // The name holds characters that mean something in HTML. The tip is shown as rich text, so
    // unescaped they would be read as a tag and vanish from the path.
    velkorEntry* a = addCloud("<b>&.las");
    EXPECT_EQ(TreeViewTipDelegate::tipText(indexOf(a)), "<div>" + pathOf(a).toHtmlEscaped() + "</div>");
    // Checks the escaped text literally as well, so the test does not rest on the same Qt function
    // on both sides.
    EXPECT_TRUE(TreeViewTipDelegate::tipText(indexOf(a)).contains("&lt;b&gt;&amp;.las"));
}

TEST(ProjectManagerWidgetFilter, SuffixFollowsTheFirstPattern)
{
    // What follows the "*." of the pattern is the suffix, so the pattern for all files gives "*"
    // and not an empty string. Empty is left for a filter that has no pattern.
    EXPECT_EQ(ProjectManagerWidget::getSuffixFromFilter("Text files (*.txt)"), "txt");
    EXPECT_EQ(ProjectManagerWidget::getSuffixFromFilter("All files (*.*)"), "*");
    EXPECT_EQ(ProjectManagerWidget::getSuffixFromFilter("no pattern"), "");
}

// ---- removal ----

TEST_F(PanelFixture, ACloudInAFolderNamedLikeTheGroupIsRemovedAlone)
{
    // The path now contains the group's own title. If rows were told apart by their text, this
    // cloud would pass for the group and b.las would go too. The folder is made here because
    // makeFile() does not.
    QDir(scratch.path()).mkpath("Point Clouds");
    velkorEntry* inFolder = addCloud("Point Clouds/a.las");
    addCloud("b.las");
    select({inFolder});
    panel->removeSelectedItems();
    EXPECT_EQ(questionsAsked(), 0);
    ASSERT_EQ(clouds()->childCount(), 1);
    EXPECT_EQ(appstate.LASfiles.count(), 1);
    EXPECT_TRUE(notifier.hasStatus("Point cloud removed", mlInfo));
}

TEST_F(PanelFixture, AGroupRowDecidesTheRemovalAndNoKeepsEverything)
{
    velkorEntry* a = addCloud("a.las");
    addCloud("b.las");
    // With the group row in the selection the whole group is at stake, so the cloud selected
    // beside it raises no question of its own.
    select({a, clouds()});
    shell.mayDiscard = false;
    QSignalSpy deleted(panel.get(), &ProjectManagerWidget::deletedLas);
    panel->removeSelectedItems();
    EXPECT_EQ(shell.questions, QStringList{"|Delete all point clouds?"}) << "the project's one question";
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(clouds()->childCount(), 2);
    // After No, deletedLas must not be sent either, since its receivers would act on clouds that
    // are still listed.
    EXPECT_EQ(deleted.size(), 0);

    shell.mayDiscard = true;
    // No second select() is needed: the refused removal left the rows and their selection as they
    // were.
    panel->removeSelectedItems();
    EXPECT_EQ(clouds()->childCount(), 0);
    EXPECT_TRUE(panel->isFirstCloud());
    // Signals for single files may come before the closing "all", so the last one is checked and
    // not the count.
    ASSERT_GE(deleted.size(), 1);
    EXPECT_EQ(deleted.last().first().toString(), "all");
}

// One question for the selection: No keeps every cloud of it, Yes takes them all with the
// edits.
TEST_F(PanelFixture, AnEditedCloudAnsweredNoKeepsTheWholeSelectionAndYesTakesItAll)
{
    velkorEntry* a = addCloud("a.las");
    velkorEntry* edited = addCloud("edited.las");
    velkorEntry* c = addCloud("c.las");
    // Copied now, because the entry is gone after the removal and could not be asked for its path.
    const QString editedPath = pathOf(edited);
    shell.edit(editedPath);
    shell.mayDiscard = false;
    select({a, edited, c});
    // Asked about one cloud, the panel names that cloud's edits alone: the edited path gives
    // itself, and a.las gives nothing although another cloud has edits.
    EXPECT_EQ(panel->unsavedWork(DiscardingAction::RemoveCloud, editedPath).editedClouds, QStringList{editedPath});
    EXPECT_TRUE(panel->unsavedWork(DiscardingAction::RemoveCloud, pathOf(a)).isEmpty());
    panel->removeSelectedItems();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "the window's one question asks";
    // Three clouds are selected but the question names the edited one, and it comes once.
    EXPECT_EQ(shell.calls.filter("mayDiscard"),
              QStringList{QString("mayDiscard %1 %2").arg(int(DiscardingAction::RemoveCloud)).arg(editedPath)});
    EXPECT_EQ(clouds()->childCount(), 3);
    EXPECT_FALSE(shell.calls.contains("discard " + editedPath));

    shell.mayDiscard = true;
    select({a, edited, c});
    panel->removeSelectedItems();
    // The recorded calls were not cleared, so the two are the question answered No and the one
    // answered Yes.
    EXPECT_EQ(shell.calls.filter("mayDiscard").size(), 2);
    EXPECT_EQ(clouds()->childCount(), 0);
    EXPECT_TRUE(shell.calls.contains("discard " + editedPath));
}

TEST_F(PanelFixture, EveryRemovalStopsTheConversionBeforeTheEntryGoes)
{
    // Holds how many clouds were still listed at each deletedLas. This shows the order: the signal
    // comes before the entry goes, so three clouds give 3, 2, 1, where the other order would give
    // 2, 1, 0.
    QList<int> listedWhenStopped;
    QObject::connect(panel.get(), &ProjectManagerWidget::deletedLas,
                     [&](QString) { listedWhenStopped << appstate.LASfiles.count(); });
    velkorEntry* a = addCloud("a.las");
    addCloud("b.las");
    addCloud("c.las");
    select({a});
    panel->removeSelectedItems();                       // one selected cloud
    panel->deleteCloud(scratch.filePath("b.las"));      // a failed conversion
    QModelIndexList rows{indexOf(clouds()->child(0))};
    panel->removeSelectedClouds(rows);                  // by rows, without a question
    EXPECT_EQ(listedWhenStopped, (QList<int>{3, 2, 1}));

    addCloud("d.las");
    addCloud("e.las");
    listedWhenStopped.clear();
    panel->removeLAS_All();                             // answered Yes
    // Clearing the list sends one signal, and by then the list is empty.
    EXPECT_EQ(listedWhenStopped, QList<int>{0});        // "all", after the per-file removals
    EXPECT_EQ(clouds()->childCount(), 0);
}

TEST_F(PanelFixture, RemoveAllDiscardsPendingEditsAfterTheStrongerQuestion)
{
    addCloud("a.las");
    velkorEntry* edited = addCloud("edited.las");
    shell.edit(pathOf(edited));
    const QString editedPath = pathOf(edited);
    panel->removeLAS_All();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "the window's one question asks";
    // The entry ends in a blank because a question about all clouds carries no name.
    EXPECT_EQ(shell.calls.filter("mayDiscard"),
              QStringList{QString("mayDiscard %1 ").arg(int(DiscardingAction::RemoveAllClouds))});
    EXPECT_TRUE(shell.calls.contains("discard " + editedPath));
    EXPECT_TRUE(notifier.hasStatus("Point cloud(s) removed", mlInfo));
}

// The project's Edited rows are the one account of class edits, and the editor's list follows
// them: read again, an edited cloud still names its edits; removed by any way (here the
// removal by name that once asked nothing), its edits go with its row after the question, so
// the same path opened again holds none and a later removal or New project asks nothing.
TEST_F(PanelFixture, ACloudsEditsAreNamedWhileItsRowListsThemAndGoWithTheRow)
{
    const QString path = pathOf(addCloud("a.las"));
    shell.edit(path);
    // Reading the cloud a second time must not wipe the record of its edits, or they could be lost
    // without a question.
    panel->addLASConverted(path); // shown again
    EXPECT_EQ(appstate.project.unsavedWork(DiscardingAction::NewProject).editedClouds, QStringList{path});

    const QString asked = QString("mayDiscard %1 %2").arg(int(DiscardingAction::RemoveCloud)).arg(path);
    shell.mayDiscard = false;
    panel->deleteCloud(path);
    EXPECT_EQ(shell.calls.filter("mayDiscard"), QStringList{asked});
    ASSERT_EQ(clouds()->childCount(), 1) << "No keeps the row and its edits";
    EXPECT_TRUE(shell.editedFiles.contains(path));
    QModelIndexList rows{indexOf(clouds()->child(0))};
    panel->removeSelectedClouds(rows);
    // The calls are not cleared between the two attempts, so the same question stands there twice:
    // removal by name asks just as removal by rows does.
    EXPECT_EQ(shell.calls.filter("mayDiscard"), QStringList(2, asked));
    EXPECT_EQ(clouds()->childCount(), 1);

    shell.mayDiscard = true;
    panel->deleteCloud(path);
    EXPECT_EQ(clouds()->childCount(), 0);
    // The editor is told once. A second discard would mean that two places take care of the same
    // edits.
    EXPECT_EQ(shell.calls.filter("discard " + path).size(), 1);
    EXPECT_TRUE(shell.editedFiles.isEmpty());
    EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::Exit).isEmpty());

    velkorEntry* again = addCloud("a.las");
    EXPECT_TRUE(appstate.project.unsavedWork(DiscardingAction::RemoveCloud, path).isEmpty());
    select({again});
    panel->removeSelectedItems();
    // Two questions answered No and one answered Yes. The cloud opened again under the same path
    // adds no fourth.
    EXPECT_EQ(shell.calls.filter("mayDiscard").size(), 3) << "nothing more asked";
    EXPECT_EQ(clouds()->childCount(), 0);
}

// Rows picked here and there among clouds read and clouds whose file is missing: each
// contiguous range goes as one announced removal, and the rows left are the right ones, in
// order, with their own states, their list entries and lookups by path in step.
TEST_F(PanelFixture, SelectedRangesOfCloudsGoTogetherAndTheRowsLeftKeepTheirStates)
{
    QStringList paths;
    for (int i = 0; i < 9; ++i) {
        if (i % 3 == 2) { // 2, 5, 8: missing, listed and unread
            const QString path = scratch.filePath(QString("gone/strip-%1.las").arg(i));
            bool warn = false;
            // The folder "gone" was not made, so the file cannot be read, but its row is listed
            // all the same.
            panel->addLASFile(path, warn, 0, 1);
            paths << path;
        } else {
            paths << pathOf(addCloud(QString("strip-%1.las").arg(i), cloud(100 + i)));
        }
    }
    ASSERT_EQ(clouds()->childCount(), 9);
    // Watches the model from here on and aborts the test if a change is announced wrongly, for
    // example with rows that do not match those removed.
    QAbstractItemModelTester check(&model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<std::pair<int, int>> removed;
    QObject::connect(&model(), &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex&, int first, int last) { removed << std::pair{first, last}; });
    velkorEntries& group = *clouds();
    // Rows 1, 2, 3, 5, 7 and 8 form the ranges 1-3, 5 and 7-8, which mix clouds that were read
    // with missing ones.
    select({group.child(1), group.child(2), group.child(3), group.child(5), group.child(7), group.child(8)});
    panel->removeSelectedItems();

    // Going from the end keeps the row numbers of the ranges still to come valid. With 1-3 removed
    // first, row 5 would have become row 2.
    EXPECT_EQ(removed, (QList<std::pair<int, int>>{{7, 8}, {5, 5}, {1, 3}})) << "one removal per range, the last first";
    const QStringList left{paths[0], paths[4], paths[6]};
    ASSERT_EQ(group.childCount(), 3);
    ASSERT_EQ(appstate.LASfiles.count(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(pathOf(group.child(row)), left[row]);
        EXPECT_EQ(appstate.LASfiles.GetNameAt(row), left[row]);
        EXPECT_EQ(group.child(row)->childNumber(), row);
        // The lookup by path has to follow the shift: strip-4 was row 4 and is now row 1, strip-6
        // moved from 6 to 2.
        EXPECT_EQ(group.rowOf(left[row]), row);
        EXPECT_TRUE(group.isOnList(left[row]));
        EXPECT_TRUE(group.child(row)->ready()) << "read clouds stay read";
        EXPECT_TRUE(group.child(row)->failure().isEmpty());
    }
    for (int i : {1, 2, 3, 5, 7, 8}) {
        EXPECT_FALSE(group.isOnList(paths[i])) << i;
        EXPECT_EQ(group.rowOf(paths[i]), -1) << i;
    }
    // The clouds left are 0, 4 and 6, with 100, 104 and 106 points: 310 in all.
    EXPECT_EQ(appstate.LASfiles.GetPointsNumber(), quint64(100 + 0 + 100 + 4 + 100 + 6));
    EXPECT_TRUE(group.data(node::nameCol).toString().endsWith("(3/3)")) << group.data(node::nameCol).toString().toStdString();
    EXPECT_EQ(notifier.statusTexts().filter("Point cloud removed").size(), 1) << "said once";
    EXPECT_EQ(appstate.project.keys(ProjectRowKind::Cloud), left) << "the project's rows leave with the tree's";

    // A missing cloud left among read ones keeps its reason; the same path opened again is
    // listed anew at the end.
    select({group.child(0)});
    panel->removeSelectedItems();
    bool warn = false;
    panel->addLASFile(paths[2], warn, 0, 1);
    ASSERT_EQ(group.childCount(), 3);
    // Strip-0 has just gone, leaving strip-4 and strip-6 in rows 0 and 1, so the path opened again
    // takes row 2 and not its former place.
    EXPECT_EQ(group.rowOf(paths[2]), 2);
    EXPECT_TRUE(group.child(2)->failure().contains(paths[2]));
    const auto missing = appstate.project.row(ProjectRowKind::Cloud, paths[2]);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->state, ProjectRowState::Missing);
    // The other two missing clouds were removed with their rows, so they are no longer named here.
    EXPECT_EQ(panel->askedCloudsNotLoaded(), QStringList{paths[2]});
}

TEST_F(PanelFixture, RemovingTheLastCloudResetsTheOriginAndTheFitRule)
{
    velkorEntry* a = addCloud("a.las");
    // An origin away from zero, so that the reset after the last removal can be seen. If it
    // stayed, the next cloud would be placed by the origin of one that is gone.
    appstate.coordInfo.SetOrigin(5000, 6000, 0);
    select({a});
    panel->removeSelectedItems();
    EXPECT_FALSE(appstate.coordInfo.isGOSet());
    EXPECT_TRUE(panel->isFirstCloud());
}

TEST_F(PanelFixture, ClearTreeOnAnEmptyProjectClosesTheMissionWindowsAndRedraws)
{
    panel->clearTree();
    // The whole list is compared, so order counts and an extra call fails. A question put to the
    // window would show up here too, as a mayDiscard entry.
    EXPECT_EQ(shell.calls, (QStringList{"closeMissionWindows", "trajectoryControls 0", "redraw 0"}));
    EXPECT_EQ(questionsAsked(), 0);
}

TEST_F(PanelFixture, RemovingTheMissionRemovesItOnce)
{
    new node(model().missions);
    // The mission is reached by two rows, its own and the group's. Removing it once for each would
    // touch a node already deleted.
    select({model().missions->child(0), model().missions});
    panel->removeSelectedItems();
    EXPECT_EQ(model().missions->childCount(), 0);
}
