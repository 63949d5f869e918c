// The properties dialogs and their histogram widgets, offscreen: what they show of a file,
// what they say when histograms are missing or unreadable, the export, and the bars drawn.
#include "Histograms/Dialogs/ExtentsWidget.h"
#include "Histograms/Dialogs/HistogramWraper.h"
#include "Histograms/Dialogs/MapHistogram.h"
#include "Histograms/Dialogs/PointCloudPropertiesDialog.h"
#include "Histograms/Dialogs/PropertiesDialogRaster.h"
#include "Histograms/HistogramLocation.h"

#include "Settings/ViewerState.h"
#include "Widgets/UserMessages.h"

#include "support/RecordingNotifier.h"
#include "viewer/PointsConversion/TestFiles.h"
#include "viewer/Rasters/TestRasters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary folder, an application cache inside it and a notifier that
// records messages instead of showing them. Tests write a histogram file, build a widget or dialog
// on it, then compare the displayed texts and the recorded messages. The messages pile up within a
// test, so a count or an exact list holds only for what came since the start or the last clear().
class HistogramDialogs : public testing::Test {
protected:
    QTemporaryDir dir;
    RecordingNotifier notifier;
    // Read while the fixture is constructed, so before SetUp overwrites the global setting;
    // TearDown puts it back for tests that run later in the same process.
    QString savedCache = appstate.app_cache_dir;

    void SetUp() override
    {
        UserMessages::install(&notifier);
        appstate.app_cache_dir = dir.filePath("cache");
        QDir().mkpath(appstate.app_cache_dir);
    }
    void TearDown() override
    {
        appstate.app_cache_dir = savedCache;
        // The installed pointer refers to a member of this fixture, so it has to be withdrawn
        // before the fixture is destroyed.
        UserMessages::install(nullptr);
    }
    // Writes h at the place where HistogramLocation looks for the histograms of source, and
    // returns that path. The source itself need not exist: only its name is used here. The folder
    // is made first because HistogramFile::write throws when it is missing.
    QString histogramFor(const QString& source, const Histograms& h)
    {
        const QString path = HistogramLocation::histogramFileOf(source);
        QDir().mkpath(QFileInfo(path).path());
        HistogramFile::write(path, h);
        return path;
    }
    static QString readText(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly | QIODevice::Text);
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(HistogramDialogs, CloudHistogramsShowTheirStatisticsAndExport)
{
    const QString hist = histogramFor(dir.filePath("a.las"), {{"Z", {{1.0, 5}, {2.5, 7}}}, {"Intensity", {}}});
    HistogramWraper widget(hist);
    ASSERT_TRUE(widget.hasDrawing());
    EXPECT_EQ(widget.histograms()->keys(), QStringList{"Z"}); // the empty one is dropped
    // (1.0 * 5 + 2.5 * 7) / 12 = 1.875, shown with two decimals.
    EXPECT_EQ(widget.statistic("Mean"), "1.88");
    EXPECT_EQ(widget.statistic("Std Dev"), "0.77");
    EXPECT_EQ(widget.statistic("Min"), "1.00");
    EXPECT_EQ(widget.statistic("Max"), "2.50");
    EXPECT_TRUE(notifier.messages.isEmpty());

    const QString out = dir.filePath("z");
    // The suffix is added only to a name that has none: z becomes z.txt, while z.csv stays as it
    // is.
    EXPECT_EQ(MapHistogram::exportPathFor(out), out + ".txt");
    EXPECT_EQ(MapHistogram::exportPathFor(dir.filePath("z.csv")), dir.filePath("z.csv"));
    ASSERT_TRUE(widget.drawing()->exportTo(MapHistogram::exportPathFor(out)));
    // One line for each value, in ascending order: the value, a tab, the count. The value is
    // written without padding zeros, unlike the two decimals of the statistics.
    EXPECT_EQ(readText(out + ".txt"), "1\t5\n2.5\t7\n");

    // A failed export says so, naming the file.
    const QString blocked = dir.filePath("no/such/dir/z.txt");
    EXPECT_FALSE(widget.drawing()->exportTo(blocked));
    // Exactly one message, which also shows that the successful export above added none.
    ASSERT_EQ(notifier.messages.size(), 1);
    EXPECT_TRUE(notifier.messages.first().text.contains(blocked));
}

TEST_F(HistogramDialogs, MissingUnreadableAndEmptyHistograms)
{
    // Missing: an empty cloud widget without a word.
    HistogramWraper missing(dir.filePath("none.hist"));
    EXPECT_FALSE(missing.hasDrawing());
    EXPECT_TRUE(notifier.messages.isEmpty());

    // A cut file and a file of empty histograms read as nothing.
    const QString cut = dir.filePath("cut.hist");
    QFile f(cut);
    f.open(QIODevice::WriteOnly);
    // The length is passed because the data begins with a zero byte; without it QByteArray would
    // stop there and the file would be empty instead of cut.
    f.write(QByteArray("\0\0\0\2\0\0", 6));
    // Closing flushes the bytes to disk, which must happen before the widget below reads the file.
    f.close();
    HistogramWraper unreadable(cut);
    EXPECT_FALSE(unreadable.hasDrawing());
    const QString empties = histogramFor(dir.filePath("b.las"), {{"X", {}}, {"Y", {}}});
    HistogramWraper empty(empties);
    EXPECT_FALSE(empty.hasDrawing());
    // One message from the cut file and one from the file of empty histograms. The missing file
    // contributed nothing, so a cloud widget tells an absent file from one without usable
    // contents.
    EXPECT_EQ(notifier.messageTexts(), (QStringList{"|Can not read histograms", "|Can not read histograms"}));

    notifier.clear();
    // With no drawing there is nothing to export, so the call has to end in a message. The list
    // was cleared just before, so the exact comparison sees this message alone.
    empty.saveHistogram(true);
    EXPECT_EQ(notifier.messageTexts(), QStringList{"|Histogram is not ready yet. You can not export it"});

    // The raster widget keeps empty histograms and says when there is no file.
    notifier.clear();
    HistogramRasterWraper rasterMissing(dir.filePath("none.hist"));
    ASSERT_EQ(notifier.messages.size(), 1);
    EXPECT_TRUE(notifier.messages.first().text.startsWith("Histogram is not ready yet. If you want histograms"));
    HistogramRasterWraper rasterEmpties(empties);
    ASSERT_NE(rasterEmpties.chooser(), nullptr);
    // Both X and Y stay in the chooser, although the cloud widget read the same file as having
    // nothing to show.
    EXPECT_EQ(rasterEmpties.chooser()->count(), 2);
}

TEST_F(HistogramDialogs, BarsAreDrawnAtTheirValuesInTheHistogramsColour)
{
    // The outer values fix the range at 0 to 100 and put the middle bar well away from both edges.
    // The count of 40 is the one measured below.
    Histogram h{{0.0, 100}, {50.0, 40}, {100.0, 100}};
    MapHistogram drawing(h, nullptr);
    drawing.resize(445, 200);
    const QImage image = drawing.grab().toImage();
    // The sizes and offsets here mirror the margins the widget draws with: 445 - 45 leaves a plot
    // 400 pixels wide, and 199 - 16 = 183 is the row the bars stand on. A change to the widget's
    // margins must be repeated here, or the samples miss the bar.
    const int w = 445 - 45;
    const int bottom = 199 - 16;
    // The middle bar: 40 points tall, one pixel per point, black label pen.
    const int x = 30 + MapHistogram::GetPos(50.0, w, 0.0, 100.0);
    // Row 163 lies 20 pixels up, inside the 40 pixel bar; row 123 lies 60 pixels up, above its
    // top. Together they bound the height from both sides.
    EXPECT_EQ(QColor(image.pixel(x, bottom - 20)), QColor(Qt::black));
    EXPECT_NE(QColor(image.pixel(x, bottom - 60)), QColor(Qt::black));
    // Between bars: the plot's grey.
    EXPECT_EQ(QColor(image.pixel(x - 20, bottom - 20)), QColor(0xDD, 0xDD, 0xDD));

    // An empty histogram draws nothing at all.
    MapHistogram nothing(Histogram{}, nullptr);
    nothing.resize(200, 200);
    const QImage blank = nothing.grab().toImage();
    EXPECT_NE(QColor(blank.pixel(100, 100)), QColor(0xDD, 0xDD, 0xDD));
}

TEST_F(HistogramDialogs, RasterPropertiesListTheBandsAndTheFacts)
{
    const QString raster = dir.filePath("photo.tif");
    ASSERT_TRUE(testrasters::writeGeoTiff(raster, testrasters::Spec{}));
    // The dialog receives only the raster's path and finds the histograms by itself, so they must
    // be in place before it is constructed. Each count is 4096 because the image has 64 * 64
    // pixels.
    histogramFor(raster, {{"Red", {{10.0, 4096}}}, {"Green", {{20.0, 4096}}}, {"Blue", {{30.0, 4096}}}});
    PropertiesDialogRaster dialog(raster);
    dialog.addProperties(raster);
    ASSERT_NE(dialog.histograms(), nullptr);
    ASSERT_NE(dialog.exportButton(), nullptr);
    QStringList names;
    for (int i = 0; i < dialog.histograms()->chooser()->count(); ++i)
        names << dialog.histograms()->chooser()->itemText(i);
    // Sorted by name, not in the order the bands were listed when written.
    EXPECT_EQ(names, (QStringList{"Blue", "Green", "Red"}));
    EXPECT_EQ(dialog.field("Format")->text(), "GTiff-GeoTIFF");
    // 4096 pixels are 0.004096 million, which two decimals show as 0.00.
    EXPECT_EQ(dialog.field("Size")->text(), "64x64 Pixels  (0.00 MPixels)");
    EXPECT_EQ(dialog.field("Min X")->text(), "500 000.00");
    EXPECT_EQ(dialog.field("Max Y")->text(), "6 000 000.00");
    // 64 rows below the top edge at 6 000 000, so one map unit for each row.
    EXPECT_EQ(dialog.field("Min Y")->text(), "5 999 936.00");

    // No histogram file: no widget, no export button, no message.
    const QString other = dir.filePath("other.tif");
    ASSERT_TRUE(testrasters::writeGeoTiff(other, testrasters::Spec{}));
    PropertiesDialogRaster plain(other);
    // The raster widget complains about a missing file when it is built, so the dialog must not
    // create one here. The message check below would catch it.
    EXPECT_EQ(plain.histograms(), nullptr);
    EXPECT_EQ(plain.exportButton(), nullptr);
    EXPECT_TRUE(notifier.messages.isEmpty());
}

// One LAS point format and what the dialog should tick for it. Formats 1 and 3 carry a time for
// each point, formats 2 and 3 a colour. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct HeaderCase {
    const char* name;
    int format;
    bool rgb;
    bool time;
};
const HeaderCase kHeaders[] = {{"format0", 0, false, false},
                               {"format1", 1, false, true},
                               {"format2", 2, true, false},
                               {"format3", 3, true, true}};
class CloudPropertiesFormats : public HistogramDialogs, public testing::WithParamInterface<HeaderCase> {};
TEST_P(CloudPropertiesFormats, ColourAndTimeFollowThePointFormat)
{
    const QString las = dir.filePath("cloud.las");
    convtest::writeLas(las, convtest::gridPoints(10), GetParam().format);
    // The histogram path leads nowhere on purpose: the header fields have to be filled without any
    // histograms.
    PointCloudPropertiesDialog dialog(dir.filePath("none.hist"));
    dialog.setFileName(las);
    EXPECT_EQ(dialog.extents()->perPointRgb()->isChecked(), GetParam().rgb);
    EXPECT_EQ(dialog.extents()->perPointTime()->isChecked(), GetParam().time);
    EXPECT_EQ(dialog.extents()->field("LAS Version")->text(), "1.2");
    EXPECT_EQ(dialog.extents()->field("First return")->text(), "10");
    EXPECT_EQ(dialog.extents()->field("Precision X")->text(), "0.01");
}
INSTANTIATE_TEST_SUITE_P(All, CloudPropertiesFormats, testing::ValuesIn(kHeaders),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(HistogramDialogs, CloudPropertiesShowExtentsCountsAndHeaderFailures)
{
    const QString las = dir.filePath("UPPER.LAS");
    convtest::writeLas(las, convtest::gridPoints(5), 3);
    PointCloudPropertiesDialog dialog(dir.filePath("none.hist"));
    dialog.setMinX(123456.7891);
    // More than 32 bits can hold (4 294 967 295 at most), so the count has to stay 64-bit all the
    // way to the label. It also differs from what the small file holds, which proves that the
    // total comes from the setter and not from the header.
    dialog.setPointCount(5000000000LL);
    dialog.setFileName(las);
    // Three decimals and grouped digits: 123456.7891 loses its last digit.
    EXPECT_EQ(dialog.extents()->field("Min X")->text(), "123 456.789");
    EXPECT_EQ(dialog.extents()->field("Total Points")->text(), "5 000 000 000");
    EXPECT_EQ(dialog.extents()->field("LAS Version")->text(), "1.2"); // any case of the suffix
    EXPECT_EQ(dialog.exportButton(), nullptr);

    // A text cloud in a folder named like a LAS file has no header; a broken LAS header
    // is shown as such, with the reason, and the dialog goes on.
    QDir().mkpath(dir.filePath("x.las.d"));
    const QString text = dir.filePath("x.las.d/cloud.txt");
    convtest::writeText(text, "1 2 3\n");
    PointCloudPropertiesDialog textDialog(dir.filePath("none.hist"));
    textDialog.setFileName(text);
    // Dashes stand for a version that could not be read, both for a file that has no LAS header
    // and for one whose header is broken.
    EXPECT_EQ(textDialog.extents()->field("LAS Version")->text(), "------");
    EXPECT_EQ(textDialog.extents()->field("First return")->text(), "0");

    const QString broken = dir.filePath("broken.las");
    // The signature is right, so the file passes as LAS at first glance and the failure has to
    // come from the header fields behind it.
    convtest::writeText(broken, QByteArray("LASF") + QByteArray(300, '\xff'));
    PointCloudPropertiesDialog brokenDialog(dir.filePath("none.hist"));
    brokenDialog.setFileName(broken);
    EXPECT_EQ(brokenDialog.extents()->field("LAS Version")->text(), "------");
    EXPECT_FALSE(brokenDialog.extents()->headerError()->text().isEmpty());
    EXPECT_TRUE(brokenDialog.extents()->headerError()->text().contains("broken.las"));

    // With a histogram file the export is offered.
    PointCloudPropertiesDialog withHist(histogramFor(las, {{"Z", {{1.0, 5}}}}));
    EXPECT_NE(withHist.exportButton(), nullptr);
}

} // namespace
