/*
 * Drives the Editor as the window would and checks what it changes, reports and asks. An area goes
 * to executeCurrentFunction, the editor picks points from the providers of the context, and the
 * resulting classes reach the fake clouds' cache maps through its operation controller. The
 * window, the rules, the classifier and the tools are scripted: a test sets their fields first and
 * reads their records afterwards. The providers keep the classes they were made with, so a
 * repeated area finds the same points again, even after an edit.
 */
#include "../EditFakes.h"
#include "../../FunctionStack/ToolTestSupport.h"
#include "FakeSelectionProvider.h"
#include "PointsEdition/Dialogs/PointsInfoDialog.h"
#include "PointsEdition/Editor/Editor.h"
#include "PointsEdition/Editor/IEditorShell.h"
#include "PointsSelection/RectArea.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {
// Records what the editor shows or asks and passes cloud marks and redraws on to a
// RecordingEditHost, whose recorder also takes the notifier's messages. The global origin is the
// shell's own, not the 1000, 2000, 0 of that host.
class ScriptedShell : public IEditorShell {
public:
    void setCloudChanged(const QString& name, bool changed) override { host.setCloudChanged(name, changed); }
    void redrawRegion(const QList<CPlane>& e, const QList<CPlane>& g) override { host.redrawRegion(e, g); }
    CVector3d globalOrigin() const override { return origin; }
    INotifier& notifier() override { return host.recorder; }
    void showPanelMessage(const QString& text) override { panel << text; }
    void showPrompt(const QString& text) override { prompts << text; }
    QIcon customIcon(const QString&) override { return {}; }
    void bringDockToFront(QDockWidget*) override {}
    QWidget* dialogParent() override { return nullptr; }
    bool confirm(const QString& title, const QString& text) override
    {
        // Recorded before the answer is given, so a test can tell a question answered No from one
        // that was never asked.
        questions << title + "|" + text;
        return answer;
    }
    RecordingEditHost host;
    CVector3d origin;
    QStringList panel, prompts, questions;
    bool answer = true;
};

// Rules read from plain fields that a test changes between areas; by default class 2 is the input
// and 6 the result. setActiveZVal writes the same field that getActiveZVal reads, so a height
// defined by one area holds for the next.
class ScriptedRules : public NoClassificationRules {
public:
    bool getActiveZUsage() const override { return activeZ; }
    QString getActiveZMode() const override { return mode; }
    double getActiveZVal() const override { return activeZVal; }
    void setActiveZVal(double v) override { activeZVal = v; }
    QSet<quint16> getActiveZClasses() const override { return activeZClasses; }
    QSet<quint16> getInClasses() const override { return in; }
    ClassCode getOutClass() const override { return out; }
    bool autoClassificationEnabled() const override { return automatic; }
    void addEntry(const QString& from, const QString& to) override { entries << from + ".." + to; }
    bool activeZ = false, automatic = false;
    QString mode = "Above";
    double activeZVal = 0;
    QSet<quint16> activeZClasses{2}, in{2};
    ClassCode out = 6;
    QStringList entries;
};

// Gives class 9 to every point it is handed, or plays a user who cancels at a chosen run.
class ScriptedClassifier : public IAutoClassifier {
public:
    bool parametersValid() const override { return valid; }
    bool classifyPoints(ClassCode* classes, const float*, const bool*, int n) override
    {
        // Counted before the cancel check, so a cancelled run is in the list too. The size is at
        // least 1 from here on, which is why a cancelRun of 0 never matches.
        runs << n;
        if (runs.size() == cancelRun)
            return false;
        for (int i = 0; i < n; ++i)
            classes[i] = 9;
        return true;
    }
    void setCurrentFile(const QString& fileName, int index, int count) override
    {
        files << QStringLiteral("%1 %2 of %3").arg(fileName).arg(index).arg(count);
    }
    bool valid = true;
    int cancelRun = 0; // the run (1-based) the user cancels; 0: none
    QList<int> runs;
    QStringList files;
};

// Notes each tool asked for and reports it as started; a tool that cannot start is played by
// giving the editor no tools at all.
class ScriptedTools : public ISelectionTools {
public:
    bool startSelectionTool(EditorTool tool) override
    {
        started << int(tool);
        return true;
    }
    QList<int> started;
};

// Member order matters: the factory needs the folder's path, and the editor comes last, so it is
// destroyed before the context, clouds, shell, rules, classifier and tools it was given.
class EditorFixture : public ::testing::Test {
protected:
    EditorFixture() : factory(dir.path())
    {
        // Has to be set before addCloud, whose list entries get their fake clouds from this
        // factory.
        ListEntry::setFileFactory(&factory);
        context.origin = CVector3d(0, 0, 0);
        // Looks straight down with y upwards, so that areas given in x and y cut the points by
        // their x and y.
        context.view().camera.setCamera(CVector3d(0, 0, 100), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
        context.view().options.setCloudClasses({2, 5, 6, 9});
        editor.setRules(&rules);
        editor.setAutoClassifier(&classifier);
        editor.setSelectionTools(&tools);
    }
    // The factory is a member of this fixture while the pointer to it is shared by all list
    // entries; left set, it would dangle in the next test.
    ~EditorFixture() override { ListEntry::setFileFactory(nullptr); }

    // A cloud of n points of class 2 on a line x = 0 .. n-1 (heights 100 + x mod 3, intensity x).
    void addCloud(const QString& name, int n, ClassCode cls = 2)
    {
        std::vector<SelectionPoint> points;
        // Points lie 0.01 apart in x, and after every 1000 a new row starts 0.001 higher in y.
        // Point 1234 gets x 2.34, y 0.001, height 101, intensity 34 and id 1234.
        for (int i = 0; i < n; ++i)
            points.push_back({float(i % 1000) / 100.0f, float(i / 1000) / 1000.0f, float(100 + i % 3), cls, float(i % 50),
                              unsigned(i)});
        // Provider and list entry carry the same name, which ties the selected points to the cloud
        // to be edited. The class goes into the provider only; the cloud's cache map starts empty.
        context.view().providers << PointsProviderPtr(new FakeSelectionProvider(name, points));
        clouds.Add(new ListEntry(name));
    }
    void area(double x0, double x1)
    {
        // The y range from 1000 to -1000 covers all rows, so x alone decides which points are
        // inside.
        const RectArea a(CVector3d(x0, 1000, 0), CVector3d(x1, -1000, 0), context.view().camera, context.origin);
        editor.executeCurrentFunction(1, a);
    }
    // Holds only ids that were written: its size counts the edited points, and value() gives 0 for
    // an id never touched.
    QHash<int, ClassCode>& cache(const QString& name) { return factory.data(name)->cache; }

    QTemporaryDir dir;
    FakeEditFactory factory;
    ListEntries clouds;
    FakeContext context;
    ScriptedShell shell;
    ScriptedRules rules;
    ScriptedClassifier classifier;
    ScriptedTools tools;
    Editor editor{context, clouds, shell};
};
} // namespace

TEST_F(EditorFixture, ManualAreaChangesTheInputClassesAndOneUndoRevertsAllFiles)
{
    addCloud("a.las", 10);
    addCloud("b.las", 10);
    addCloud("c.las", 10, 5);
    area(-1, 0.045); // x 0 .. 0.04: five points a file
    // Five points each from a.las and b.las; one stroke over both is one action, so the single
    // undo below reverts both.
    EXPECT_EQ(shell.panel, QStringList({"10 points edited"}));
    EXPECT_EQ(cache("a.las").size(), 5);
    EXPECT_EQ(cache("a.las").value(4), 6);
    EXPECT_TRUE(cache("c.las").isEmpty()); // class 5 does not take part
    EXPECT_TRUE(editor.controller().undoOperation());
    // Undo writes the earlier class back and does not remove the entry, hence 2 and not the 0 of a
    // missing id.
    EXPECT_EQ(cache("a.las").value(4), 2);
    EXPECT_EQ(cache("b.las").value(4), 2);
    EXPECT_FALSE(editor.sourceFileHasUncommitedChanges());

    // The result class among the input classes: its points are not selected.
    rules.in = {2, 6};
    area(-1, 0.045);
    EXPECT_EQ(shell.panel.last(), "10 points edited");
}

TEST_F(EditorFixture, EmptyAreaRefusalsAndCloudsWithoutIdsReportWhatWasApplied)
{
    addCloud("a.las", 10);
    // The ten points end at x 0.09, so nothing is hit; such an area is reported but adds no step
    // to the history.
    area(50, 60);
    EXPECT_EQ(shell.panel.last(), "0 points edited");
    EXPECT_EQ(editor.controller().undoCount(), 0);

    // Refused while a cloud moves: nothing was applied.
    factory.clouds["a.las"]->changingLocation = true;
    area(-1, 0.045);
    EXPECT_EQ(shell.panel.last(), "0 points edited");
    EXPECT_TRUE(cache("a.las").isEmpty());
    factory.clouds["a.las"]->changingLocation = false;

    // A cloud whose cache holds no point ids is named.
    auto ascii = QSharedPointer<FakeSelectionProvider>::create("p.txt", std::vector<SelectionPoint>{{0, 0, 0, 2, 0, 0}});
    // The point lies inside the area and has the input class 2, so the missing ids are the only
    // reason to leave it out.
    ascii->withIds = false;
    context.view().providers << ascii;
    area(-1, 0.045);
    // In the message list and in a box, whole; the panel's cut field only counts them.
    EXPECT_EQ(shell.panel.last(), "5 points edited; 1 cloud(s) left out");
    const QString whole = "5 points edited; left out, as classes are edited only in LAS and LAZ clouds (to classify a text cloud, export it to LAS and open that file): p.txt";
    EXPECT_TRUE(shell.host.recorder.hasStatus(whole, mlWarning));
    // The recorded texts begin with the box's title, so they are searched for the sentence;
    // exactly one box may hold it.
    EXPECT_EQ(shell.host.recorder.messageTexts().filter(whole).size(), 1) << shell.host.recorder.messageTexts().join('\n').toStdString();
}

TEST_F(EditorFixture, AutomaticModeAsksAboveTheLimitAndChecksItsParameters)
{
    rules.automatic = true;
    addCloud("a.las", Editor::kAutoQuestionLimit + 1);
    classifier.valid = false;
    area(-1, 20);
    // This area holds one point more than the limit, yet the list of questions is still empty
    // further down: the parameters are checked before anything is asked.
    EXPECT_EQ(shell.host.recorder.messageTexts(), QStringList({"Information|Invalid classification parameters"}));
    EXPECT_TRUE(classifier.runs.isEmpty());
    classifier.valid = true;

    // 150,000 points ask nothing: x 0 .. 9.99 holds 150 rows of 1000.
    shell.answer = false;
    // The 150 rows reach up to y 0.149; the last point, id 150000, starts row 151 at y 0.15, just
    // beyond the edge at 0.1495. The answer is already No, so a question asked here would also
    // stop the run.
    const RectArea rows(CVector3d(-1, 0.1495, 0), CVector3d(20, -1, 0), context.view().camera, context.origin);
    editor.executeCurrentFunction(1, rows);
    EXPECT_TRUE(shell.questions.isEmpty());
    ASSERT_EQ(classifier.runs, QList<int>({Editor::kAutoQuestionLimit}));
    EXPECT_EQ(classifier.files, QStringList{"a.las 1 of 1"}) << "the wait dialog's file and its place";
    EXPECT_EQ(cache("a.las").value(0), 9);

    // 150,001 ask; No leaves everything as it was, without a message.
    const int messages = shell.panel.size();
    area(-1, 20);
    EXPECT_EQ(shell.questions.size(), 1);
    EXPECT_EQ(classifier.runs.size(), 1);
    EXPECT_EQ(shell.panel.size(), messages);
    shell.answer = true;
    area(-1, 20);
    EXPECT_EQ(classifier.runs.size(), 2);
    // The views' points keep their classes here (the fake provider does not follow the edits).
    EXPECT_EQ(shell.panel.last(), "150001 points edited");
}

TEST_F(EditorFixture, AutomaticCancelOnALaterFileChangesNoFileAndSaysSo)
{
    rules.automatic = true;
    addCloud("a.las", 10);
    addCloud("b.las", 10);
    // The first file is classified in full and the second run is cancelled. The caches can stay
    // empty only because the new classes are written after all files have been classified.
    classifier.cancelRun = 2;
    area(-1, 0.045);
    EXPECT_EQ(classifier.runs.size(), 2);
    EXPECT_TRUE(cache("a.las").isEmpty()) << "the file classified before the cancel is left too";
    EXPECT_TRUE(cache("b.las").isEmpty());
    EXPECT_EQ(editor.controller().undoCount(), 0);
    EXPECT_EQ(shell.panel.last(), "Classification cancelled");
}

TEST_F(EditorFixture, ActiveZCycleDefinesTheHeightFirstAndRestartsTheTool)
{
    addCloud("a.las", 10);
    rules.activeZ = true;
    // Called after activeZ is set, since it is this call that asks for the height; the next area
    // then defines it and edits nothing.
    editor.setClassFuncAsCurrent();
    EXPECT_TRUE(editor.awaitsActiveZ());
    EXPECT_EQ(shell.prompts, QStringList({"Define Active Z first"}));
    area(-1, 0.045); // heights 100, 101, 102, 100, 101
    // 101 is the median of the five heights and also halfway between the lowest and the highest;
    // their mean would be 100.8.
    EXPECT_DOUBLE_EQ(rules.activeZVal, 101.0);
    EXPECT_TRUE(cache("a.las").isEmpty());
    EXPECT_FALSE(editor.awaitsActiveZ());
    // Only the points above 101 change.
    area(-1, 0.045);
    // The comparison is strict: ids 1 and 4 lie at exactly 101 and stay, and only id 2 at 102
    // changes.
    EXPECT_EQ(shell.panel.last(), "1 points edited");
    EXPECT_EQ(cache("a.las").value(2), 6);

    // Ending the tool after a height was defined restarts it and asks again.
    editor.breakCurrentFunction(classificationShapeFunctionId);
    EXPECT_EQ(tools.started, QList<int>({int(EditorTool::Shape)}));
    EXPECT_TRUE(editor.awaitsActiveZ());
    // While the height is still awaited, ending leaves the tool for good.
    editor.breakCurrentFunction(classificationShapeFunctionId);
    EXPECT_EQ(tools.started.size(), 1);
}

TEST_F(EditorFixture, InfoAndIntensityModesReportTheArea)
{
    addCloud("a.las", 10);
    editor.setInfoFuncAsCurrent();
    area(-1, 0.045);
    // Ids 0 to 4 are inside, and as the intensity equals the id for the first 50 points, the
    // highest is 4.
    EXPECT_EQ(editor.pointsInfoDialog().findChild<QLineEdit*>("pointsCount")->text(), "5");
    EXPECT_EQ(editor.pointsInfoDialog().findChild<QLineEdit*>("maxIntensity")->text(), "4");
    EXPECT_TRUE(editor.pointsInfoDialog().isVisible());
    EXPECT_TRUE(cache("a.las").isEmpty());

    // Despite its name this call sets the mode: from here on each area adds a range to the rules.
    editor.getAddInfoIntenAsCurrent();
    // Holds x 0.02 and 0.03, thus ids 2 and 3 and the entry "2..3".
    area(0.015, 0.035);
    area(50, 60); // nothing: "0" to "0"
    EXPECT_EQ(rules.entries, QStringList({"2..3", "0..0"}));
    // A hot-key start of a class tool keeps the mode: areas still report.
    EXPECT_EQ(editor.currentFunction(), Editor::AddPointsInfoIntensity);
}

TEST_F(EditorFixture, ToolBarsStartToolsSetTheModeAndUndoByText)
{
    addCloud("a.las", 10);
    QToolBar editing, info;
    editor.fillEditorToolBar(&editing);
    editor.fillPointsInfoToolBar(&info);
    QStringList texts;
    for (QAction* a : editing.actions())
        texts << a->text();
    // The order is part of the test: the lines below reach Rect by its position 3.
    EXPECT_EQ(texts, QStringList({"Settings", "", "", "Rect", "Shape", "Over Line", "Under Line", "Road", "Shape marker",
                                  "", "Undo", "Redo"}));
    EXPECT_EQ(editing.actions()[3]->toolTip(), "Rect classification ()");
    info.actions()[1]->trigger();
    EXPECT_EQ(tools.started, QList<int>({int(EditorTool::ShapeInfo)}));
    EXPECT_EQ(editor.currentFunction(), Editor::PointsInfoCF);
    // Also needed for the area below: in the info mode it would report the points and change no
    // class.
    editing.actions()[3]->trigger();
    EXPECT_EQ(editor.currentFunction(), Editor::ClassOperationCF);

    area(-1, 0.045);
    // Finds the action by its label, so these steps do not depend on where Undo and Redo stand in
    // the bar.
    auto byText = [&](const QString& t) {
        for (QAction* a : editing.actions())
            if (a->text() == t)
                a->trigger();
    };
    byText("Undo");
    EXPECT_EQ(cache("a.las").value(0), 2);
    byText("Redo");
    EXPECT_EQ(cache("a.las").value(0), 6);

    // A tool that does not start leaves the mode.
    editor.setSelectionTools(nullptr);
    // The mode follows a successful start only: with no tools set the info action starts nothing,
    // and the class mode chosen by Rect stays.
    info.actions()[0]->trigger();
    EXPECT_EQ(editor.currentFunction(), Editor::ClassOperationCF);
}
