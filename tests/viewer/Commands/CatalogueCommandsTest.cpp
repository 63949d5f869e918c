// The catalogue's commands against the fake targets: each reaches its target, and the
// structured ones parse their texts (one table per kind of text).
#include "Commands/CommandCatalogue.h"
#include "FakeCommandTargets.h"

#include <gtest/gtest.h>

namespace {

// The catalogue's command of that full name.
CommandPtr commandNamed(const std::vector<CommandPtr>& catalogue, const QString& name)
{
    // Full names are compared exactly, case included, and the first match wins; a second command
    // of the same name would never be returned, which is why the test of distinct names matters to
    // the others.
    for (const CommandPtr& c : catalogue)
        if (c->getName() == name)
            return c;
    // ADD_FAILURE records the failure without leaving the function, and unlike FAIL it may stand
    // in a function that returns a value. The null return then lets a caller stop with its own
    // assertion.
    ADD_FAILURE() << "no command " << name.toStdString();
    return nullptr;
}

// Runs a command the way a single text from the user would: the text goes into the first
// parameter, then the command executes. For a command that declares no parameter the text is
// ignored, so the same helper serves both kinds.
void run(const CommandPtr& command, const QString& parameter = QString())
{
    // The parameter's name is asked from the command, so the tables hold only the text: it ends up
    // in "moveView" for View.Move and in "classes" for View.ClassToggle.
    const QList<CommandParamInfo> infos = command->getParamsInfos();
    if (!infos.isEmpty())
        command->setParamValue(infos.first().getName(), parameter);
    // Execution comes after the parameter is set, because the command parses the text stored in
    // it.
    command->execute();
}

// One row: the command's full name and the complete log that the fake targets must hold after one
// run. An empty list means that this log stays empty, not that the command does nothing.
struct Reach {
    const char* name;
    QStringList calls;
};

// Holds no state of its own; each row builds fresh targets in the test body, so no call or dock
// state passes from one row to the next.
class CommandsWithoutParameter : public ::testing::TestWithParam<Reach> {};

TEST_P(CommandsWithoutParameter, ReachTheirTarget)
{
    // The fake has to be alive when the command executes, since a command run without installed
    // targets throws std::logic_error. Making the catalogue needs no targets.
    FakeCommandTargets targets;
    const auto catalogue = makeCommandCatalogue();
    const CommandPtr command = commandNamed(catalogue, GetParam().name);
    // Stops the row here if the name was not found, before the null pointer is used below.
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->getParamsInfos().isEmpty());
    EXPECT_TRUE(command->getDescription().isEmpty());
    command->execute();
    // The lists are compared whole, so a second call, a missing one or another order fails as well
    // as a wrong target.
    EXPECT_EQ(targets.calls, GetParam().calls);
}

const Reach kReaches[] = {
    {"View.SplitHz", {"op SplitViewHorizontal"}},
    {"View.SplitV", {"op SplitViewVertical"}},
    {"View.CenterActiveOnClick", {"op CenterViewClick"}},
    {"Section.Line", {"op CrossProfile"}},
    {"Section.Poly", {"op BrokenCrossProfile"}},
    {"Section.Manager", {"dock CrossSection 1"}},
    {"Measure.Distance", {"op Distance3D"}},
    {"Measure.Area2D", {"op Area2D"}},
    {"Snap.Toggle", {"op SnapControlClick"}},
    {"Markers.Rename", {"markers Rename"}},
    {"Markers.DeleteMarker", {"markers Delete"}},
    {"Markers.DeleteAll", {"markers DeleteAll"}},
    {"Markers.Sort", {"markers Sort"}},
    {"Markers.Open", {"markers Load"}},
    {"Markers.SaveAll", {"markers Save"}},
    {"Edit.SettingsDialog", {"toggleClassSettings"}},
    {"Edit.OverLine", {"tool OverLine"}},
    {"Edit.UnderLine", {"tool UnderLine"}},
    {"Edit.Rectangle2P", {"tool Rectangle"}},
    {"Edit.Shape", {"tool Shape"}},
    {"Edit.Corridor", {"tool Road"}},
    {"Edit.Undo", {"editorBar Undo"}},
    {"Edit.Redo", {"editorBar Redo"}},
    {"Document.AltitudePoint", {"document 0"}},
    {"Document.DistanceHz", {"document 1"}},
    {"Document.DistanceV", {"document 2"}},
    {"Document.Distance", {"document 3"}},
    {"Document.LineSolid", {"document 4"}},
    {"Document.LineDotted", {"document 5"}},
    {"Document.Angle3Points", {"document 6"}},
    {"Document.AngleToVPlane", {"document 7"}},
    {"Document.AngleToHzPlane", {"document 8"}},
    {"Document.Angle2Vectors", {"document 9"}},
    {"Document.Text", {"document 10"}},
    {"Document.EditText", {"document 12"}},
    {"Document.MoveText", {"document 13"}},
    {"Document.DeleteItem", {"document 14"}},
    {"Document.Clear", {"document 15"}},
    {"Document.MovePage", {"document 16"}},
    {"Document.ResetPage", {"document 17"}},
    {"Document.Export", {"document 18"}},
    {"Data.OpenPointCloud", {"op AddCloud"}},
    {"Data.OpenRaster", {"op AddImage"}},
    {"Data.OpenWMS", {"op AddWms"}},
    {"Data.PointsFromServer", {"op DefineDownloadRange"}},
    {"Data.SaveAllPointClouds", {}},
    {"Project.New", {"op ClearProject"}},
    {"Project.Open", {"op LoadConfig"}},
    {"Project.Save", {"op SaveConfig"}},
    {"Project.SaveAs", {"op SaveConfigAs"}},
    {"Project.Export", {"op ExportConfig"}},
    {"Project.ManagerDialog", {"dock ProjectManager 1"}},
    {"Tools.CoordinateSystemDialog", {"op ChooseCoordinateSystem"}},
    {"Tools.CreateDensityMapDialog", {"op CreateDensityMap"}},
    {"Tools.ClearCache", {"op ClearCache"}},
    {"Tools.SettingsDialog", {"op Settings"}},
    {"Tools.HotKeysDialog", {"op HotKeysDialog"}},
    {"Tools.Help", {"op HelpIndex"}},
    {"Tools.Exit", {"op Exit"}},
    {"Tools.DisplayOptionsDialog", {"dock DisplayOptions 1"}},
    {"Tools.PropertyInspector", {"dock PropertyInspector 1"}},
    {"Tools.DisplayModeDialog", {"dock DisplayMode 1"}},
    {"Tools.ToggleDocks", {"op ToggleDocks"}},
    {"Tools.RebuildModel", {}},
    {"Tools.RectInfo", {"tool RectangleInfo"}},
    {"Tools.ShapeInfo", {"tool ShapeInfo"}},
    {"Mission.ShowDataOnTrajectoryPoint", {"op ShowDataOnTrajectoryPoint"}},
    {"Mission.SendCoords", {"op SendViewCoords"}},
};

// GoogleTest refuses a dot in a test name, so "View.SplitHz" becomes "View_SplitHz". The names
// must also be unique, which they are as long as no command is listed twice.
INSTANTIATE_TEST_SUITE_P(All, CommandsWithoutParameter, ::testing::ValuesIn(kReaches), [](const auto& info) {
    return QString(info.param.name).replace('.', '_').toStdString();
});

// For tests that need more than one run or a prepared state. GoogleTest makes a new fixture object
// for each test, so the logs start empty and the docks hidden every time.
class CatalogueCommands : public ::testing::Test {
protected:
    CommandPtr named(const char* name) { return commandNamed(catalogue, name); }

    FakeCommandTargets targets;
    std::vector<CommandPtr> catalogue = makeCommandCatalogue();
};

} // namespace

TEST_F(CatalogueCommands, FullNamesAreDistinct)
{
    // Asserted first, because the set's size below says something about duplicates only when the
    // catalogue has the expected number of commands. The cast avoids comparing an unsigned size
    // with a signed constant.
    ASSERT_EQ(int(catalogue.size()), kCommandCatalogueSize);
    // A set keeps equal names once: two commands sharing a name would leave it one short of the
    // catalogue size.
    QSet<QString> names;
    for (const CommandPtr& c : catalogue)
        names.insert(c->getName());
    EXPECT_EQ(names.size(), kCommandCatalogueSize);
}

// The second run sees the state the first one left in the fake: hidden gives 1, then shown gives
// 0. Both runs must therefore use the same targets.
TEST_F(CatalogueCommands, DockTogglesShowAHiddenDockAndHideAShownOne)
{
    run(named("Project.ManagerDialog"));
    run(named("Project.ManagerDialog"));
    EXPECT_EQ(targets.calls, QStringList({"dock ProjectManager 1", "dock ProjectManager 0"}));
}

TEST_F(CatalogueCommands, SaveAllPointCloudsWritesEveryLoadedCloud)
{
    // Filled after the catalogue was made, so the command has to ask for the clouds when it
    // executes. They are written one by one, in the order of this list.
    targets.clouds = {"a.las", "b.las", "c.las"};
    run(named("Data.SaveAllPointClouds"));
    EXPECT_EQ(targets.calls, QStringList({"updateSource a.las", "updateSource b.las", "updateSource c.las"}));
}

TEST_F(CatalogueCommands, RebuildModelRebuildsAndRendersEveryView)
{
    run(named("Tools.RebuildModel"));
    // The models must be updated before the views are rendered; the list comparison fixes that
    // order. These calls go to the view manager's log, not to targets.calls.
    EXPECT_EQ(targets.viewManager.calls, QStringList({"updateModels", "renderAll 0"}));
}

// One row: the command, the word given to it, whether the docks are shown beforehand, and the
// calls that must follow.
struct OptionCase {
    const char* command;
    const char* option;
    bool dockVisible;
    QStringList calls;
};

class OptionCommands : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionCommands, ActOnTheirWords)
{
    FakeCommandTargets targets;
    const auto catalogue = makeCommandCatalogue();
    const OptionCase& c = GetParam();
    // Both docks get the same state, since a row concerns one of them at most and a change to the
    // other would appear in the log.
    targets.docks[CommandDock::Camera] = c.dockVisible;
    targets.docks[CommandDock::ClippingBox] = c.dockVisible;
    run(commandNamed(catalogue, c.command), c.option);
    EXPECT_EQ(targets.calls, c.calls);
}

// "Manager" toggles the dock in either state, while the camera and clipping box buttons are
// pressed only when their dock is shown. Words match by case, so "manager" does nothing. A split
// is passed as its position in the described list counted from 0: "Tiled split top" follows five
// others and gives 5, an unknown word gives -1. Section.Move checks nothing and passes its word
// on.
INSTANTIATE_TEST_SUITE_P(
    All, OptionCommands,
    ::testing::Values(OptionCase{"View.Camera", "Manager", false, {"dock Camera 1"}},
                      OptionCase{"View.Camera", "Manager", true, {"dock Camera 0"}},
                      OptionCase{"View.Camera", "Define camera", true, {"button CameraDefine"}},
                      OptionCase{"View.Camera", "Define camera", false, {}},
                      OptionCase{"View.Camera", "manager", true, {}},
                      OptionCase{"View.ClippingBox", "Manager", true, {"dock ClippingBox 0"}},
                      OptionCase{"View.ClippingBox", "Reset", true, {"button ClippingBoxReset"}},
                      OptionCase{"View.ClippingBox", "Push", true, {"button ClippingBoxPush"}},
                      OptionCase{"View.ClippingBox", "Turn on edit clipping box function", true,
                                 {"button ClippingBoxEditFunction"}},
                      OptionCase{"View.ClippingBox", "Reset", false, {}},
                      OptionCase{"View.AutoSplitView", "Tiled split top", false, {"autoSplit 5"}},
                      OptionCase{"View.AutoSplitView", "Nowhere", false, {"autoSplit -1"}},
                      OptionCase{"Section.Move", "FastLeft", false, {"sectionMove FastLeft"}},
                      OptionCase{"Section.Move", "Anything", false, {"sectionMove Anything"}}),
    [](const auto& info) {
        // The suffix keeps apart rows that differ only in the dock's state: View_Camera_Manager
        // and View_Camera_Manager_shown. Spaces are replaced too, as in "Define camera".
        QString name = QString(info.param.command) + "_" + info.param.option + (info.param.dockVisible ? "_shown" : "");
        return name.replace('.', '_').replace(' ', '_').toStdString();
    });

// The order of the words in View.AutoSplitView carries meaning, because the command hands on a
// word's position; reordering the text here without the command's numbers would select other
// layouts.
TEST_F(CatalogueCommands, OptionDescriptionsListTheirWords)
{
    EXPECT_EQ(named("View.Camera")->getDescription(), "Manager|Define camera");
    EXPECT_EQ(named("View.ClippingBox")->getDescription(), "Manager|Reset|Push|Turn on edit clipping box function");
    EXPECT_EQ(named("View.AutoSplitView")->getDescription(),
              "Default|Vertical split|Horizontal split|Tiled split left|Tiled split right|Tiled split top|"
              "Tiled split down|Tiled split full");
    EXPECT_EQ(named("Section.Move")->getDescription(),
              "Forward|Backward|Left|Right|FastForward|FastBackward|FastLeft|FastRight|SlowForward|SlowBackward|"
              "SlowLeft|SlowRight");
    // value(0) yields a default-constructed info if the list is empty, so a lost parameter shows
    // as a failed expectation instead of an index out of range.
    const CommandParamInfo info = named("View.Move")->getParamsInfos().value(0);
    EXPECT_EQ(info.getName(), "moveView");
    EXPECT_TRUE(info.isMandatory());
    EXPECT_EQ(info.getType(), CPT_STRING);
    EXPECT_FALSE(named("View.ClassOn")->getParamsInfos().value(0).isMandatory());
}

// The description is built at each call from the layouts saved at that moment: none gives an empty
// text, one is followed by the separator, two are only joined by it.
TEST_F(CatalogueCommands, SelectLayoutOffersTheSavedLayoutsAndAppliesOnlyThose)
{
    EXPECT_EQ(named("Edit.SelectLayout")->getDescription(), "");
    targets.layouts = {"Urban"};
    EXPECT_EQ(named("Edit.SelectLayout")->getDescription(), "Urban|");
    targets.layouts = {"Urban", "Forest"};
    EXPECT_EQ(named("Edit.SelectLayout")->getDescription(), "Urban|Forest");
    // Being listed is not enough to be applied: "../Urban" and "a\\b" are in the list but hold
    // path separators, and "Gone" is not in the list. Of the four runs only "Urban" reaches the
    // target.
    targets.layouts = {"Urban", "../Urban", "a\\b"};
    for (const char* name : {"Urban", "Gone", "../Urban", "a\\b"})
        run(named("Edit.SelectLayout"), name);
    EXPECT_EQ(targets.calls, QStringList({"applyLayout Urban"}));
}

// One row: the text has the form views;sets;codes, with commas inside a field. The first list is
// the class sets written, the second the view manager's log.
struct ClassCase {
    const char* name;
    const char* command;
    const char* text;
    QStringList calls;
    QStringList renders;
};

class ClassVisibility : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassVisibility, ChangesTheListedSetsOfTheListedViews)
{
    FakeCommandTargets targets;
    // The starting sets against which the rows are worked out: view 1 shows 2 and 5 in its cloud
    // and 2 in its model, view 2 shows 2 in its cloud and nothing in its model. No other view
    // exists.
    targets.views[1].cloud = {2, 5};
    targets.views[2].cloud = {2};
    targets.views[1].model = {2};
    const auto catalogue = makeCommandCatalogue();
    run(commandNamed(catalogue, GetParam().command), GetParam().text);
    EXPECT_EQ(targets.calls, GetParam().calls);
    EXPECT_EQ(targets.viewManager.calls, GetParam().renders);
}

// A set is written once, after all its codes are applied: toggling 2 twice on {2,5} still writes
// "2,5", and toggling 2 and 7 gives "5,7". Each letter of the second field costs one render, also
// a lower case one that selects no set, and each existing view ends with one repaint. "x" reads as
// view 0, which does not exist.
INSTANTIATE_TEST_SUITE_P(
    All, ClassVisibility,
    ::testing::Values(
        ClassCase{"OffOne", "View.ClassOff", "1;C;2", {"cloudClasses 1 5"}, {"render 1 1", "repaint"}},
        ClassCase{"UnknownView", "View.ClassOff", "9;C;2", {}, {}},
        ClassCase{"OnBothSetsOfTwoViews",
                  "View.ClassOn",
                  "1,2;C,M;6",
                  {"cloudClasses 1 2,5,6", "modelClasses 1 2,6", "cloudClasses 2 2,6", "modelClasses 2 6"},
                  {"render 1 1", "render 1 1", "repaint", "render 2 1", "render 2 1", "repaint"}},
        ClassCase{"ToggleTwiceLeavesTheSet", "View.ClassToggle", "1;C;2,2", {"cloudClasses 1 2,5"},
                  {"render 1 1", "repaint"}},
        ClassCase{"ToggleFlips", "View.ClassToggle", "1;C;2,7", {"cloudClasses 1 5,7"}, {"render 1 1", "repaint"}},
        ClassCase{"LowerCaseModeSelectsNothing", "View.ClassOff", "1;c;2", {}, {"render 1 1", "repaint"}},
        ClassCase{"NotANumberIsViewZero", "View.ClassOff", "x;C;2", {}, {}},
        // A class code is 16 bits unsigned: 65535 is one, a text that is no such number none.
        ClassCase{"WideCodesAndNoCodes", "View.ClassOn", "1;C;65535,abc,70000,-1", {"cloudClasses 1 2,5,65535"},
                  {"render 1 1", "repaint"}},
        ClassCase{"TwoFieldsDoNothing", "View.ClassOff", "1;C", {}, {}},
        ClassCase{"EmptyTextDoesNothing", "View.ClassOn", "", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
    const char* name;
    const char* text;
    QStringList calls;
    QStringList renders;
};

class MoveView : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveView, TranslatesByAShareOfTheViewport)
{
    FakeCommandTargets targets;
    // Only view 2 exists, and its sides differ so that a share taken from the wrong one shows in
    // the result.
    targets.views[2].size = QSize(800, 600);
    const auto catalogue = makeCommandCatalogue();
    run(commandNamed(catalogue, "View.Move"), GetParam().text);
    EXPECT_EQ(targets.calls, GetParam().calls);
    EXPECT_EQ(targets.viewManager.calls, GetParam().renders);
}

// Horizontal moves take their share of the width, vertical ones of the height: D;25 is 600 * 25 /
// 100 = 150, and L;33.3 is 266.4, cut to 266. R and U are negative. An unknown direction shifts by
// 0 but still renders, whereas a bad distance, a missing view or fewer than three fields stop
// before any call. The distance needs a decimal point, so "12,5" is no number.
INSTANTIATE_TEST_SUITE_P(
    All, MoveView,
    ::testing::Values(MoveCase{"Down", "2;D;25", {"translate 2 0 150"}, {"render 2 0", "repaint"}},
                      MoveCase{"LeftTruncated", "2;L;33.3", {"translate 2 266 0"}, {"render 2 0", "repaint"}},
                      MoveCase{"Right", "2;R;50", {"translate 2 -400 0"}, {"render 2 0", "repaint"}},
                      MoveCase{"Up", "2;U;10", {"translate 2 0 -60"}, {"render 2 0", "repaint"}},
                      MoveCase{"OtherDirection", "2;X;50", {"translate 2 0 0"}, {"render 2 0", "repaint"}},
                      MoveCase{"LowerCaseDirection", "2;u;50", {"translate 2 0 0"}, {"render 2 0", "repaint"}},
                      // A distance that is no number moves nothing (it moved by 0), and is said.
                      MoveCase{"DistanceNotANumber", "2;D;far", {}, {}},
                      MoveCase{"DistanceInTheUsersForm", "2;D;12,5", {}, {}},
                      MoveCase{"NoView", "3;D;25", {}, {}},
                      MoveCase{"OnlyOneField", "1", {}, {}},
                      MoveCase{"TwoFields", "2;D", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The warning comes from setParamValue, before anything executes, and does not keep the text out:
// the getter returns it with its blanks.
TEST_F(CatalogueCommands, BlanksInClassAndMoveTextsAreWarnedAboutAndStoredAnyway)
{
    const CommandPtr toggle = named("View.ClassToggle");
    toggle->setParamValue("classes", "1; C;2");
    EXPECT_EQ(toggle->getParamValue("classes"), "1; C;2");
    const CommandPtr move = named("View.Move");
    move->setParamValue("moveView", "1;U; 50");
    EXPECT_EQ(move->getParamValue("moveView"), "1;U; 50");
    // Takes the same text without a warning: three texts with blanks are set in this test, and two
    // messages are expected, from the toggle and the move.
    named("View.ClassOff")->setParamValue("classes", "1; C;2");
    EXPECT_EQ(targets.notifier.messageTexts(),
              QStringList({"Wrong parameter|Parameter cannot contain white spaces. Proper format: Class1;Class2; etc.",
                           "Wrong parameter|Parameter cannot contain white spaces.\nProper format for "
                           "\"ViewNo(1,2,3,4);Direction(L,R,U,D);Distance(% rozmiaru widoku)\": 1;U;50 etc."}));
}

struct MarkerCase {
    const char* name;
    const char* command;
    const char* text;
    QStringList calls;
};

class MarkerPlacementTexts : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerPlacementTexts, GiveNameAndGroup)
{
    FakeCommandTargets targets;
    const auto catalogue = makeCommandCatalogue();
    run(commandNamed(catalogue, GetParam().command), GetParam().text);
    EXPECT_EQ(targets.calls, GetParam().calls);
}

// The text is name;group. A named group is added before the placing starts, and the name and group
// are set after it. Without a separator the group is Default and none is added, but "Tree;" names
// an empty group, which is added like any other. A third field makes the group fall back to
// Default while the name stays. RelativeZ takes a single field, its group, and no name.
INSTANTIATE_TEST_SUITE_P(
    All, MarkerPlacementTexts,
    ::testing::Values(
        MarkerCase{"LineNameAndGroup", "Markers.Line", "Kerb;Roads",
                   {"addGroup Roads", "place Line", "fixedName Line 1 Kerb", "group Line Roads"}},
        MarkerCase{"PointEmpty", "Markers.Point", "", {"place Point", "group Point Default"}},
        MarkerCase{"PointNameOnly", "Markers.Point", "Pole 7",
                   {"place Point", "fixedName Point 1 Pole 7", "group Point Default"}},
        MarkerCase{"ShapeGroupOnly", "Markers.Shape", ";Poles", {"addGroup Poles", "place Shape", "group Shape Poles"}},
        MarkerCase{"ShapeThreeFields", "Markers.Shape", "a;b;c",
                   {"place Shape", "fixedName Shape 1 a", "group Shape Default"}},
        MarkerCase{"CircleEmptyGroup", "Markers.Circle", "Tree;",
                   {"addGroup ", "place Circle", "fixedName Circle 1 Tree", "group Circle "}},
        MarkerCase{"RelativeZGroup", "Markers.RelativeZ", "Heights",
                   {"addGroup Heights", "place RelativeZ", "group RelativeZ Heights"}},
        MarkerCase{"RelativeZTwoFields", "Markers.RelativeZ", "Heights;x",
                   {"place RelativeZ", "group RelativeZ Default"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST, because no fake may be alive here: the throw depends on no targets being
// installed.
TEST(CommandTargetsHook, CommandRunBeforeTheTargetsAreInstalledThrows)
{
    const auto catalogue = makeCommandCatalogue();
    EXPECT_THROW(run(commandNamed(catalogue, "Tools.Help")), std::logic_error);
    // A default-constructed set of targets is refused when it is installed, so a gap shows there
    // and not later, when some command needs the missing target.
    CommandTargets partial;
    EXPECT_THROW(installCommandTargets(partial), std::logic_error);
}
