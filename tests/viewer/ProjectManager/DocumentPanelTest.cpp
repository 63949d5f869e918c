// The document in the project panel: the layouts file of the inspectors manager (order,
// names, encoding, damaged and unwritable files) and the states of the Document node and
// its children.
#include "PanelFixture.h"

#include "ProjectManager/DocPropertiesNodes/DocumentNodes.h"
#include "ProjectManager/DocumentInspectorsManager.h"
#include "ProjectManager/Tree/IProjectTreeHost.h"
#include "ProjectManager/Tree/treeModel.h"
#include "Settings/ListEntries.h"
#include "Settings/ListEntry.h"
#include "support/HostileFiles.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <expat.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

// Answers a layout dialog at once from values set beforehand, so no window waits for a user. Boxes
// of both kinds go into one list as "title|text", in the order they came.
class AnsweringDialogs : public IDocumentLayoutDialogs {
public:
    void information(const QString& title, const QString& text) override { boxes << title + "|" + text; }
    bool question(const QString& title, const QString& text) override
    {
        boxes << title + "|" + text;
        return yes;
    }
    // The names are handed out from the front, one for a prompt, and a null string follows when
    // none are left. That counts as a cancel, so a manager that asks again after a refused name
    // comes to an end instead of looping.
    QString askLayoutName() override
    {
        ++prompts;
        return names.isEmpty() ? QString() : names.takeFirst();
    }
    QStringList boxes;
    QStringList names;
    bool yes = true;
    int prompts = 0;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The one file a bad layouts file was moved to ("<name>.bad-<time>"); empty when none or more.
QString movedAside(const QString& path)
{
    const QFileInfo info(path);
    // Two copies count as none: the empty path then reads as no bytes and the comparison with the
    // original content fails. A file moved aside twice is thus caught like one that was not moved
    // at all.
    const QStringList found = info.dir().entryList({info.fileName() + ".bad-*"}, QDir::Files);
    return found.size() == 1 ? info.dir().filePath(found.first()) : QString();
}

bool parsesWithExpat(const QByteArray& bytes)
{
    // With a null encoding expat follows the document itself, and takes it as UTF-8 when it has
    // neither a declaration nor a byte order mark. The final flag in the next call makes a
    // document that ends with open elements an error and not a request for more.
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool ok = XML_Parse(parser, bytes.constData(), int(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// A layouts manager over its own temporary folder. The manager is declared last because members
// are built in the order of declaration and destroyed in reverse: the folder, the dialogs and the
// two lists it is given exist before it and outlive it.
struct LayoutStage {
    explicit LayoutStage(const QString& directory = QString())
        : manager(nullptr, directory.isEmpty() ? dir.path() : directory, dialogs, &clouds, &downloads)
    {
    }
    // Entries are found by text since their positions move: "Save" is at 2 on a first start and
    // further down once layouts stand after "Default". A text not in the list gives -1.
    int entry(const QString& text) const { return int(manager.documentInspector.layoutEntries().indexOf(text)); }
    void choose(const QString& text) { manager.documentInspector.chooseLayoutEntry(entry(text)); }
    QStringList fileLayouts() { return manager.getDocLayoutsListFromFile(); }

    QTemporaryDir dir;
    AnsweringDialogs dialogs;
    ListEntries clouds, downloads;
    DocumentInspectorsManager manager;
};

class NoHost : public IProjectTreeHost {
public:
    void showEmptyPropertyInspector() override { ++empties; }
    void refreshCloudProperties() override {}
    void missionRemoved() override {}
    int empties = 0;
};

} // namespace

TEST(DocumentLayouts, FirstStartCreatesAnEmptyFileAndSavingKeepsTheLastWrittenLast)
{
    LayoutStage s;
    EXPECT_EQ(s.manager.documentInspector.layoutEntries(),
              (QStringList{"Default", "--", "Save", "Save as..", "Delete"}));
    const QByteArray empty = readAll(s.manager.layoutsFilePath());
    EXPECT_TRUE(empty.contains("<Document_layouts/>"));
    EXPECT_FALSE(empty.contains("<?xml"));

    // "Save" while Default is active asks for a name like "Save as..".
    s.dialogs.names = {"A"};
    s.choose("Save");
    EXPECT_EQ(s.dialogs.prompts, 1);
    EXPECT_EQ(s.manager.documentInspector.getActiveLayoutName(), QString("A"));
    s.dialogs.names = {"B"};
    s.choose("Save as..");
    // Choosing A makes it the active layout, so the "Save" that follows writes over A without
    // needing a name. The queue is empty here; a prompt would be taken as a cancel and the file
    // would stay A, B.
    s.choose("A");
    s.choose("Save");
    EXPECT_EQ(s.fileLayouts(), (QStringList{"B", "A"}));
    EXPECT_EQ(s.manager.documentInspector.layoutEntries().mid(0, 3), (QStringList{"Default", "A", "B"}));
    EXPECT_TRUE(parsesWithExpat(readAll(s.manager.layoutsFilePath())));

    // Overwriting asks first.
    s.dialogs.names = {"B"};
    // A refused question must leave the file untouched. Had B been written again, it would have
    // gone to the end and the file would read A, B instead of B, A.
    s.dialogs.yes = false;
    s.choose("Save as..");
    EXPECT_TRUE(s.dialogs.boxes.last().startsWith("Warning|Layout with specified name already exist."));
    EXPECT_EQ(s.fileLayouts(), (QStringList{"B", "A"}));

    // "Delete" acts on the active layout, so the one meant is chosen first. The answer to
    // questions is still "no" from above, and B goes all the same: its deletion does not hang on
    // that answer.
    s.choose("Default");
    s.choose("Delete");
    EXPECT_EQ(s.dialogs.boxes.last(), QString("Information|Cannot delete default layout"));
    s.choose("B");
    s.choose("Delete");
    EXPECT_EQ(s.fileLayouts(), QStringList{"A"});
    EXPECT_EQ(s.manager.documentInspector.getActiveLayoutName(), QString("Default"));

    // A new manager reads the names in file order.
    DocumentInspectorsManager again(nullptr, s.dir.path(), s.dialogs, nullptr, nullptr);
    EXPECT_EQ(again.documentInspector.layoutEntries().mid(0, 2), (QStringList{"Default", "A"}));
}

// A layout's name becomes the tag of its element in the file, as in "<A>", so a name that XML
// cannot hold as a tag would spoil the whole file and not just one layout.
TEST(DocumentLayouts, NamesThatAreRefusedAndNamesThatPass)
{
    LayoutStage s;
    struct Case {
        const char* name;
        const char* problem;
    };
    // The literals are split after the hex bytes because a C++ hex escape takes in the hex digits
    // that follow, and the "ad" of "adny" would be read as part of it. The first letter shows that
    // case matters: the small ł (c5 82) is refused, the capital Ł (c5 81) passes.
    const Case cases[] = {
        {"x[1]", "Layout name cannot contain square brackets"},
        {"my layout", "Layout name cannot contain white spaces"},
        {"Default", "Layout name cannot be 'Default'"},
        {"1st", "Layout name has to start with a letter"},
        {"\xc5\x82" "adny", "Layout name cannot start with polish character"},
        {"a<b", "Layout name can hold only letters, digits, '-', '.' and '_'"},
        {"a&b", "Layout name can hold only letters, digits, '-', '.' and '_'"},
        {"a/b", "Layout name can hold only letters, digits, '-', '.' and '_'"},
        {"a:b", "Layout name can hold only letters, digits, '-', '.' and '_'"},
        {"\xc5\x81" "adny", ""},
        {"a-b", ""},
        {"plan_2.v", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.manager.layoutNameProblem(QString::fromUtf8(c.name)), QString::fromUtf8(c.problem)) << c.name;
    // Letters and digits to Unicode that an XML name may not hold: the file would not read back.
    for (const char* name : {"plan\xc2\xb2", "\xc2\xb5plan", "plan\xc2\xbd", "\xc2\xaaplan", "plan\xe2\x85\xa0"})
        EXPECT_TRUE(s.manager.layoutNameProblem(QString::fromUtf8(name)).contains("cannot be stored in the layouts file"))
            << name;

    // A refused name is asked again; a cancel ends the prompt.
    s.dialogs.names = {"a<b", QString::fromUtf8("\xc5\x81" "adny")};
    s.choose("Save as..");
    EXPECT_EQ(s.dialogs.prompts, 2);
    const QByteArray bytes = readAll(s.manager.layoutsFilePath());
    EXPECT_TRUE(bytes.contains("<\xc5\x81" "adny>")); // UTF-8 on disk
    EXPECT_TRUE(parsesWithExpat(bytes));
    DocumentInspectorsManager again(nullptr, s.dir.path(), s.dialogs, nullptr, nullptr);
    // Index 1 is the first place after "Default"; value() gives an empty string when there is no
    // such entry, so a lost layout fails the check and does not crash the test.
    EXPECT_EQ(again.documentInspector.layoutEntries().value(1), QString::fromUtf8("\xc5\x81" "adny"));
}

TEST(DocumentLayouts, AnUnreadableFileIsMovedAsideAndAnUnwritableOneSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("docLayouts.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Document_layouts><A><Page></A></Document_layouts>");
    }
    AnsweringDialogs dialogs;
    DocumentInspectorsManager manager(nullptr, dir.path(), dialogs, nullptr, nullptr);
    EXPECT_EQ(manager.documentInspector.layoutEntries().first(), QString("Default"));
    EXPECT_EQ(readAll(movedAside(path)), QByteArray("<Document_layouts><A><Page></A></Document_layouts>"));
    EXPECT_TRUE(readAll(path).contains("<Document_layouts/>"));

    AnsweringDialogs refused;
    refused.names = {"Plan"};
    DocumentInspectorsManager nowhere(nullptr, dir.filePath("missing/folder"), refused, nullptr, nullptr);
    // Dropping what was said at the start makes the first box below the answer to the save and not
    // to the construction.
    refused.boxes.clear();
    const int saveAs = int(nowhere.documentInspector.layoutEntries().indexOf("Save as.."));
    nowhere.documentInspector.chooseLayoutEntry(saveAs);
    ASSERT_FALSE(refused.boxes.isEmpty());
    EXPECT_TRUE(refused.boxes.first().contains("could not be written")) << refused.boxes.first().toStdString();
    // A save that failed leaves nothing behind in memory either: the name is not offered and
    // "Default" stays active, so the list does not promise a layout that no file holds.
    EXPECT_FALSE(nowhere.documentInspector.layoutEntries().contains("Plan"));
    EXPECT_EQ(nowhere.documentInspector.getActiveLayoutName(), QString("Default"));
}

// Files no layouts file can be: each is moved aside whole, the user is told in a box naming
// both files, and an empty file takes its place.
TEST(DocumentLayouts, DamagedDeepOrHugeFilesAreMovedAsideWithABox)
{
    // A sound layout named A sits in the first, second and fourth of the cases below. If a damaged
    // file were read in part, A would turn up among the entries, which is checked for.
    const QByteArray layout = "<A><Page><Width_mm>100</Width_mm></Page></A>";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // The last three are well-formed XML and are refused for other reasons: the wrong root, 40000
    // elements inside one another, and a comment of 17 << 20 = 17825792 bytes before a sound
    // layout. The last column is a piece of the text the box has to give as the reason.
    const Case cases[] = {
        {"truncated", "<Document_layouts>" + layout, "line"},
        {"another root", "<Layouts>" + layout + "</Layouts>", "root element"},
        {"40000 levels", "<Document_layouts>" + QByteArray("<a>").repeated(40000) + QByteArray("</a>").repeated(40000)
                             + "</Document_layouts>",
         "nested deeper"},
        {"17 MB", "<Document_layouts>" + QByteArray("<!--").append(QByteArray(17 << 20, 'x')).append("-->") + layout
                      + "</Document_layouts>",
         "more than such a file holds"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the copies apart, as movedAside finds nothing when
        // there are two.
        QTemporaryDir dir;
        const QString path = dir.filePath("docLayouts.xml");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        AnsweringDialogs dialogs;
        DocumentInspectorsManager manager(nullptr, dir.path(), dialogs, nullptr, nullptr);
        QCoreApplication::processEvents(); // the box waits for the event loop at start
        EXPECT_EQ(manager.documentInspector.layoutEntries().first(), QString("Default")) << c.name;
        EXPECT_FALSE(manager.documentInspector.layoutEntries().contains("A")) << c.name;
        const QString aside = movedAside(path);
        // Compared inside EXPECT_TRUE so that a failure does not print both sides, which can be 17
        // MB long.
        EXPECT_TRUE(readAll(aside) == c.bytes) << c.name;
        EXPECT_TRUE(readAll(path).contains("<Document_layouts/>")) << c.name;
        ASSERT_EQ(dialogs.boxes.size(), 1) << c.name;
        const QString box = dialogs.boxes.first();
        // An empty string is contained in any string, so the path is checked for being there
        // before it is looked for in the box.
        EXPECT_TRUE(!aside.isEmpty() && box.contains(QDir::toNativeSeparators(aside))) << c.name << ": " << box.toStdString();
        EXPECT_TRUE(box.contains(c.reason)) << c.name << ": " << box.toStdString();
    }
}

// A pipe or a link to a device in the place of docLayouts.xml is neither opened (the pipe
// would hold the window while it is built) nor ever replaced, not even by a layout saved
// later: the box says so, naming the file.
class DocumentLayoutsInPlaceOf : public ::testing::TestWithParam<vxtest::Hostile> {};

TEST_P(DocumentLayoutsInPlaceOf, APipeOrADeviceInPlaceOfTheFileIsLeftAsItIs)
{
    const vxtest::Hostile kind = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("docLayouts.xml");
    VXTEST_MAKE_HOSTILE_OR_SKIP(kind, path);
    // Set up before the manager, which looks at the file while it is being built; a pipe opened in
    // that time has to be noticed too.
    const vxtest::PipeWatchdog watchdog({path});
    AnsweringDialogs dialogs;
    // The name is ready so that "Save as.." gets past the prompt and comes to the point of
    // writing, where it has to be refused.
    dialogs.names = {"Plan"};
    DocumentInspectorsManager manager(nullptr, dir.path(), dialogs, nullptr, nullptr);
    QCoreApplication::processEvents(); // the box waits for the event loop at start
    EXPECT_EQ(manager.documentInspector.layoutEntries().first(), QString("Default"));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes.first().contains(path + " cannot be used (it is a pipe, a device or a folder, not a regular file)"))
        << dialogs.boxes.first().toStdString();
    manager.documentInspector.chooseLayoutEntry(int(manager.documentInspector.layoutEntries().indexOf("Save as..")));
    EXPECT_TRUE(dialogs.boxes.last().contains("it is left as it is and not written")) << dialogs.boxes.last().toStdString();
    EXPECT_FALSE(watchdog.fired()) << "the pipe was opened";
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(kind, path, &what)) << what.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({"docLayouts.xml.bad-*"}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DocumentLayoutsInPlaceOf, ::testing::Values(vxtest::Hostile::Pipe, vxtest::Hostile::DeviceLink),
                         vxtest::hostileCaseName);

// A layout the list offers but the file no longer holds (the file changed meanwhile) is not
// applied: the inspectors keep their values and a box says why.
TEST(DocumentLayouts, ALayoutMissingFromTheFileChangesNothing)
{
    LayoutStage s;
    s.dialogs.names = {"Wide"};
    s.choose("Save as..");
    s.choose("Default");
    PageSettings page;
    page.horizontalSizeInMM = 123.0;
    // Set after "Default" was chosen, because choosing it resets the page. The width of 123 mm is
    // neither the default nor what "Wide" was saved with, so a layout applied by mistake would
    // show.
    s.manager.pagePropertyInspector.setParameters(page);
    {
        // Opening for writing empties the file, and the end of the block closes it before the
        // manager reads it again. The list in memory still offers "Wide".
        QFile f(s.manager.layoutsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Document_layouts/>");
    }
    s.dialogs.boxes.clear();
    s.choose("Wide");
    EXPECT_EQ(s.manager.pagePropertyInspector.getPageWidthInCm(), 12.3);
    ASSERT_EQ(s.dialogs.boxes.size(), 1);
    EXPECT_TRUE(s.dialogs.boxes.first().contains("not in the layouts file")) << s.dialogs.boxes.first().toStdString();
}

TEST(DocumentLayouts, ALoadedLayoutSetsTheInspectors)
{
    LayoutStage s;
    PageSettings page;
    page.horizontalSizeInMM = 123.0;
    // What is set and what is read back differ in unit: 123 mm comes back as 12.3 cm, and a scale
    // of 2.0 as 2000.0.
    page.scale = 2.0;
    s.manager.pagePropertyInspector.setParameters(page);
    ItemsSettings items;
    items.lineWidth = 0.7;
    s.manager.itemsInspector.setParameters(items);
    s.dialogs.names = {"Wide"};
    s.choose("Save as..");
    s.choose("Default");
    // The step back to 20.0 matters: without it the values below could be the ones set by hand and
    // not the ones read from the layout.
    EXPECT_EQ(s.manager.pagePropertyInspector.getPageWidthInCm(), 20.0);
    s.choose("Wide");
    EXPECT_EQ(s.manager.pagePropertyInspector.getPageWidthInCm(), 12.3);
    EXPECT_EQ(s.manager.pagePropertyInspector.getScale(), 2000.0);
    // EXPECT_EQ on doubles is exact, so the numbers must come through the file without losing a
    // digit.
    EXPECT_EQ(s.manager.itemsInspector.getLineWidth(), 0.7);
}

TEST(DocumentNode, StatesOfTheDocumentAndItsChildren)
{
    FakeFileFactory files;
    ScopedFileFactory scopedFiles{&files};
    FakeInspectorHost inspectors;
    NoHost host;
    treeModel model(host, ProjectTreeLists{});
    // In fatal mode the tester aborts the run on the first broken model rule, so the changes below
    // need no checks of their own for matching signals.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTemporaryDir dir;
    AnsweringDialogs dialogs;
    ListEntries clouds;
    auto manager = QSharedPointer<DocumentInspectorsManager>::create(nullptr, dir.path(), dialogs, &clouds, nullptr);
    node* root = model.getRoot();
    auto* document = new DocumentNode(manager, root, &model);
    // The node goes in as the last child, so the first and the last new row are both the old child
    // count. It is taken before the insertion is announced, and addChild stands between begin and
    // end as the model requires.
    const int row = root->childCount();
    model.beginInsertChildren(root, row, row);
    root->addChild(document);
    model.endInsertChildren();
    const auto check = [&](node* n) { return Qt::CheckState(model.data(model.indexOf(n), Qt::CheckStateRole).toInt()); };

    // Empty: unchecked, and clicks and "Properties" do nothing.
    EXPECT_EQ(check(document), Qt::Unchecked);
    EXPECT_TRUE(model.setData(model.indexOf(document), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(document->childCount(), 0);
    std::unique_ptr<QMenu> menu(document->createMenu(nullptr));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Add", "Remove", "", "Properties"}));

    // "Add" before the views are known has no view to show the sheet in.
    QSignalSpy toolBar(document, &DocumentNode::documentToolBarRequested);
    document->addDocument();
    EXPECT_FALSE(document->isDocumentAdded());
    EXPECT_FALSE(manager->getDocumentVisibility());
    // Both silence and a request to hide the tool bar are fine here; a last request to show it is
    // not.
    EXPECT_TRUE(toolBar.isEmpty() || !toolBar.last().at(0).toBool());

    // "Add" without a loaded cloud: the sheet cannot be shown, so nothing stays.
    model.viewVisibilityChanged({{1, "View 1"}, {2, "View 2"}});
    document->addDocument();
    EXPECT_FALSE(document->isDocumentAdded());
    EXPECT_EQ(document->childCount(), 0);
    EXPECT_TRUE(dialogs.boxes.contains("Information|Document requires at least one point cloud file attached."));

    ASSERT_TRUE(clouds.Add(new ListEntry("/data/a.las")));
    QSignalSpy expand(document, &DocumentNode::expandRequest);
    document->addDocument();
    ASSERT_TRUE(document->isDocumentAdded());
    ASSERT_EQ(document->childCount(), 3);
    node* items = document->child(1);
    node* grid = document->child(2);
    EXPECT_EQ(document->child(0)->getName(), QString("Page"));
    EXPECT_EQ(grid->childCount(), 2);
    EXPECT_EQ(grid->child(0)->getName(), QString("Vertical"));
    EXPECT_EQ(check(document), Qt::Checked);
    EXPECT_FALSE(model.data(model.indexOf(document->child(0)), Qt::CheckStateRole).isValid()); // no box
    EXPECT_EQ(expand.size(), 1);
    EXPECT_EQ(toolBar.last().at(0).toBool(), true);

    QSignalSpy warnings(document, &DocumentNode::statusWarning);
    document->addDocument();
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0][0].toString(), QString("Document already exists"));

    // Selecting Page while the dock is hidden opens nothing; "Properties" opens and shows it.
    inspectors.dock.hide();
    document->child(0)->itemSelected();
    EXPECT_FALSE(inspectors.dock.isVisible());
    std::unique_ptr<QMenu> pageMenu(document->child(0)->createMenu(nullptr));
    pageMenu->actions().first()->trigger();
    EXPECT_TRUE(inspectors.dock.isVisible());

    // One hidden child is enough to make the document partially checked, while its sibling keeps
    // its own state.
    model.setData(model.indexOf(items), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(check(document), Qt::PartiallyChecked);
    EXPECT_EQ(check(grid), Qt::Checked);
    EXPECT_FALSE(manager->getItemsVisibility());

    // Hidden: the children read unchecked whatever their flags.
    model.setData(model.indexOf(document), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(manager->getDocumentVisibility());
    EXPECT_EQ(check(document), Qt::Unchecked);
    EXPECT_EQ(check(grid), Qt::Unchecked);
    // The document then reads fully checked and not partially, so showing it again also turns the
    // items back on that were unchecked before.
    model.setData(model.indexOf(document), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(check(document), Qt::Checked);

    // "Remove": hidden, children gone, the tool bar hidden, the empty browser shown.
    const int empties = host.empties;
    document->documentRemoved();
    EXPECT_FALSE(document->isDocumentAdded());
    EXPECT_EQ(document->childCount(), 0);
    EXPECT_FALSE(manager->getDocumentVisibility());
    EXPECT_FALSE(toolBar.last().at(0).toBool());
    EXPECT_GT(host.empties, empties);
}
