/*
 * Checks that a ViewportSplitter can store its tree of split lines and viewports in an ini file
 * through QSettings and build it again from there. A test either lets one splitter write and reads
 * the result back through reopened(), or puts its own text in the file with writeFile() and reads
 * that through settings(). SignalLog keeps the splitter's signals as text lines, so that the order
 * of the announcements can be compared as well as the rectangles. The parameterized cases feed
 * damaged node tables and expect a tree that can still be laid out and written.
 */
#include "SplitterTestSupport.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <memory>

namespace {

using ::testing::ElementsAre;

class SplitterProjectFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("project.qvp"));
    }

    QSettings& settings()
    {
        // Opened at the first use, so that a test can put its own text in the file before.
        if (!m_qs)
            m_qs = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        return *m_qs;
    }

    // A fresh reader of what was written.
    QSettings& reopened()
    {
        // Values still held in memory must reach the file before another object is opened on it.
        // The assignment below destroys the old object, so a reference taken from settings()
        // earlier must not be used after this call.
        if (m_qs)
            m_qs->sync();
        m_qs = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        return *m_qs;
    }

    void writeFile(const char* text)
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // Drops the open object, so that the next settings() opens the file with the new text.
        m_qs.reset();
    }

    // A missing key also reads as 0, so a check against 0 proves something only where the key is
    // known to exist, as in OneViewport, which compares the key list first.
    int intAt(const char* key) { return settings().value(QLatin1String(key)).toInt(); }

    QTemporaryDir m_dir;
    QString m_path;
    // Declared after m_dir and therefore destroyed before it: values it still has to write find
    // the directory in place.
    std::unique_ptr<QSettings> m_qs;
};

// Viewports 1 | 2 side by side, then 2 split into 3 below and 2 above.
void splitThree(ViewportSplitter& splitter)
{
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(splitter.splitAt(500, 300));
    ASSERT_TRUE(splitter.splitAt(750, 300, TopBottom));
}

TEST_F(SplitterProjectFile, OneViewport)
{
    ViewportSplitter splitter(1000, 700);
    splitter.writeToSettings(settings());
    QStringList keys = settings().allKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"Views/node_1_leftChildId", "Views/node_1_rightChildId",
                                 "Views/node_1_splitPosition", "Views/node_1_splitType",
                                 "Views/viewport_1_id", "Views/viewport_1_parentId",
                                 "Views/viewport_1_xMax", "Views/viewport_1_xMin",
                                 "Views/viewport_1_yMax", "Views/viewport_1_yMin", "Views/viewsInfo"}));
    EXPECT_EQ(intAt("Views/viewsInfo"), 1);
    // A tree of one viewport is a single leaf: no line, so position and type are 0, and -1 stands
    // for each absent child.
    EXPECT_EQ(settings().value("Views/node_1_splitPosition").toFloat(), 0.0f);
    EXPECT_EQ(intAt("Views/node_1_splitType"), 0);
    EXPECT_EQ(intAt("Views/node_1_leftChildId"), -1);
    EXPECT_EQ(intAt("Views/node_1_rightChildId"), -1);
    EXPECT_EQ(intAt("Views/viewport_1_id"), 1);
    EXPECT_EQ(intAt("Views/viewport_1_parentId"), 0);
    EXPECT_EQ(intAt("Views/viewport_1_xMin"), 0);
    EXPECT_EQ(intAt("Views/viewport_1_xMax"), 1000);
    EXPECT_EQ(intAt("Views/viewport_1_yMin"), 0);
    // The title bar takes 23 of the 700 rows, which leaves 677.
    EXPECT_EQ(intAt("Views/viewport_1_yMax"), 677);
}

TEST_F(SplitterProjectFile, NodesAreNumberedInPreOrder)
{
    ViewportSplitter splitter(1000, 700);
    splitThree(splitter);
    splitter.writeToSettings(settings());
    QSettings& qs = reopened();
    // 1: the root (line 1 | 2); 2: leaf 1; 3: the line under 2; 4: leaf 3; 5: leaf 2.
    EXPECT_EQ(qs.value("Views/node_1_leftChildId").toInt(), 2);
    // The left subtree is numbered before the right one. The left child of the root is a leaf and
    // uses up only number 2, so the right child gets 3.
    EXPECT_EQ(qs.value("Views/node_1_rightChildId").toInt(), 3);
    EXPECT_EQ(qs.value("Views/node_3_leftChildId").toInt(), 4);
    EXPECT_EQ(qs.value("Views/node_3_rightChildId").toInt(), 5);
    for (const char* leaf : {"2", "4", "5"}) {
        EXPECT_EQ(qs.value(QStringLiteral("Views/node_%1_leftChildId").arg(leaf)).toInt(), -1);
        EXPECT_EQ(qs.value(QStringLiteral("Views/node_%1_rightChildId").arg(leaf)).toInt(), -1);
    }
    // The position is stored as a fraction, not in pixels: 500 of 1000 columns.
    EXPECT_EQ(qs.value("Views/node_1_splitPosition").toFloat(), 0.5f);
    EXPECT_EQ(qs.value("Views/node_3_splitType").toInt(), int(TopBottom));
    // The number in the key is the node's, the value is the view's id. Node 3 is a line and
    // carries id 2, that of the viewport which was split there.
    EXPECT_EQ(qs.value("Views/viewport_3_id").toInt(), 2);
    EXPECT_EQ(qs.value("Views/viewport_4_id").toInt(), 3);
    EXPECT_EQ(qs.value("Views/viewport_4_parentId").toInt(), 2);
    // The horizontal line occupies row 300, so the upper viewport starts at 301.
    EXPECT_EQ(qs.value("Views/viewport_5_yMin").toInt(), 301);
}

TEST_F(SplitterProjectFile, ReadingRestoresTheLayoutAndAnnouncesEveryChild)
{
    ViewportSplitter written(1000, 700);
    splitThree(written);
    written.writeToSettings(settings());

    // The size differs from the written 1000 x 700, so rectangles scaled to the reader's window
    // would show up in the comparison.
    ViewportSplitter splitter(640, 480);
    SignalLog log(splitter);
    splitter.readFromSettings(reopened());
    EXPECT_EQ(leaves(splitter), leaves(written)); // the stored rectangles, as they are
    // A child is announced after its own subtree: the leaves 3 and 2 under the horizontal line
    // come before that line, which is the "new 2 from 1". A single "changed" closes the reading.
    EXPECT_EQ(log.lines, QStringList({"new 1 from 1", "new 3 from 2", "new 2 from 2", "new 2 from 1",
                                      "changed"}));
    // Views 1 to 3 are in use, so 4 is the one id up to four that is free, and counting goes on at
    // 5.
    EXPECT_EQ(splitter.getIdsToReuse(), QList<int>({4}));
    EXPECT_EQ(splitter.getNextId(), 5);
    splitter.resplit(1000, 700);
    EXPECT_EQ(leaves(splitter), leaves(written));
}

TEST_F(SplitterProjectFile, FreedIdsOfAReadLayoutComeFirst)
{
    // Viewport 2 has no xMin, yMin or parentId here and viewport 3 no yMin; the expected
    // rectangles below show that these are read as 0.
    writeFile("[Views]\nviewsInfo=1\n"
              "node_1_splitPosition=0.5\nnode_1_splitType=0\nnode_1_leftChildId=2\nnode_1_rightChildId=3\n"
              "viewport_1_id=1\nviewport_1_parentId=0\nviewport_1_xMin=0\nviewport_1_xMax=1000\n"
              "viewport_1_yMin=0\nviewport_1_yMax=677\n"
              "node_2_leftChildId=-1\nnode_2_rightChildId=-1\n"
              "viewport_2_id=1\nviewport_2_xMax=500\nviewport_2_yMax=677\n"
              "node_3_leftChildId=-1\nnode_3_rightChildId=-1\n"
              "viewport_3_id=3\nviewport_3_parentId=1\nviewport_3_xMin=501\nviewport_3_xMax=1000\n"
              "viewport_3_yMax=677\n");
    ViewportSplitter splitter(1000, 700);
    splitter.readFromSettings(settings());
    EXPECT_THAT(leaves(splitter), ElementsAre(VP{0, 0, 500, 677, 1, 0}, VP{501, 0, 1000, 677, 3, 1}));
    EXPECT_EQ(splitter.getIdsToReuse(), QList<int>({2, 4}));
    EXPECT_EQ(splitter.getNextId(), 5);
    // Connected after the reading, so that the log holds the signals of the two splits alone.
    SignalLog log(splitter);
    ASSERT_TRUE(splitter.splitAt(250, 300));
    ASSERT_TRUE(splitter.splitAt(750, 300));
    // The free ids 2 and 4 are used up in this order before the next id, 5, is touched.
    EXPECT_EQ(log.lines, QStringList({"changed", "new 2 from 1", "changed", "new 4 from 3"}));
}

TEST_F(SplitterProjectFile, WithoutTheLayoutNothingChanges)
{
    // There is a node key but no viewsInfo. The reading then leaves both viewports as they are and
    // sends no signal.
    writeFile("[Views]\nnode_1_leftChildId=-1\n");
    ViewportSplitter splitter(1000, 700);
    ASSERT_TRUE(splitter.splitAt(500, 300));
    SignalLog log(splitter);
    splitter.readFromSettings(settings());
    EXPECT_EQ(splitter.getNumberOfViewports(), 2);
    EXPECT_TRUE(log.lines.isEmpty());
}

struct BrokenLayout {
    const char* name;
    const char* nodes; // after "[Views]\nviewsInfo=1\n"
    // The number of viewports expected after the reading.
    int viewports;
};

class SplitterBrokenLayouts : public SplitterProjectFile,
                             public ::testing::WithParamInterface<BrokenLayout> {};

// Layouts another writer might leave: reading ends, and a node whose children cannot be
// read is a viewport of its own.
TEST_P(SplitterBrokenLayouts, ReadingEndsWithAUsableTree)
{
    writeFile((std::string("[Views]\nviewsInfo=1\n") + GetParam().nodes).c_str());
    ViewportSplitter splitter(1000, 700);
    splitter.readFromSettings(settings());
    EXPECT_EQ(splitter.getNumberOfViewports(), GetParam().viewports);
    EXPECT_GE(splitter.getNextId(), 2);
    splitter.resplit(1000, 700);
    // Laying out and writing walk the whole tree, so a node left half linked by the reading would
    // show here.
    splitter.writeToSettings(settings()); // and the tree can be used
}

// In ChildRefersBackToTheRoot node 2 names node 1, which is already in use, so node 2 becomes a
// viewport beside node 3: two. In RightChildTakenByTheLeftSubtree node 2 uses up node 3, the root
// can no longer have it, and the root itself is the one viewport. DeeperThanFourViewports
// describes five leaves, 2, 4, 6, 8 and 9; node 7 is not divided, which leaves 2, 4, 6 and 7.
const BrokenLayout kBrokenLayouts[] = {
    {"EmptyLayout", "", 1},
    {"ChildKeysMissing", "viewport_1_id=1\n", 1},
    {"OnlyOneChild", "node_1_leftChildId=2\nnode_1_rightChildId=-1\n", 1},
    {"ChildIsTheNodeItself", "node_1_leftChildId=1\nnode_1_rightChildId=2\n", 1},
    {"BothChildrenAlike", "node_1_leftChildId=2\nnode_1_rightChildId=2\n", 1},
    {"ChildRefersBackToTheRoot",
     "node_1_leftChildId=2\nnode_1_rightChildId=3\nnode_2_leftChildId=1\nnode_2_rightChildId=3\n"
     "node_3_leftChildId=-1\nnode_3_rightChildId=-1\n",
     2},
    {"RightChildTakenByTheLeftSubtree",
     "node_1_leftChildId=2\nnode_1_rightChildId=3\nnode_2_leftChildId=3\nnode_2_rightChildId=4\n"
     "node_3_leftChildId=-1\nnode_3_rightChildId=-1\nnode_4_leftChildId=-1\nnode_4_rightChildId=-1\n",
     1},
    {"DeeperThanFourViewports",
     "node_1_leftChildId=2\nnode_1_rightChildId=3\nnode_3_leftChildId=4\nnode_3_rightChildId=5\n"
     "node_5_leftChildId=6\nnode_5_rightChildId=7\nnode_7_leftChildId=8\nnode_7_rightChildId=9\n"
     "node_2_leftChildId=-1\nnode_2_rightChildId=-1\nnode_4_leftChildId=-1\nnode_4_rightChildId=-1\n"
     "node_6_leftChildId=-1\nnode_6_rightChildId=-1\nnode_8_leftChildId=-1\nnode_8_rightChildId=-1\n"
     "node_9_leftChildId=-1\nnode_9_rightChildId=-1\n",
     4},
};
// The names become parts of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(All, SplitterBrokenLayouts, ::testing::ValuesIn(kBrokenLayouts),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
