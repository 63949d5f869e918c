// The printable sheet end to end: the VexalViewer program, started with our screenshot option
// on a project of a generated survey whose sheet is shown over view 1 (a blue grid with
// magenta labels, a red altitude point and a red length with green labels), draws the white
// sheet with its grid lines, labels and items over the survey. The same project without the
// sheet is the baseline. Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "SheetProject.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "ViewerRun.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Counts {
    int white = 0;
    int blue = 0;
    int red = 0;
    int green = 0;   // the items' labels
    int magenta = 0; // the grid's labels
};

// The middle of the window, where the views are, down to the top of the status bar: a view
// narrower than high shows the grid's labels only under the sheet.
Counts countColours(const QImage& image)
{
    Counts c;
    for (int y = image.height() / 8; y < image.height() - 48; ++y)
        for (int x = image.width() / 5; x < image.width() * 4 / 5; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245)
                ++c.white;
            if (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60)
                ++c.blue;
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
                ++c.red;
            // The labels' own green (0, 160, 0), not the trees' greens the sheet covers.
            if (qGreen(p) > 140 && qGreen(p) < 180 && qRed(p) < 30 && qBlue(p) < 30)
                ++c.green;
            if (qRed(p) > 200 && qBlue(p) > 200 && qGreen(p) < 60)
                ++c.magenta;
        }
    return c;
}

void writeVector(QSettings& qs, const QString& name, double x, double y, double z)
{
    qs.setValue(name + "_x", x);
    qs.setValue(name + "_y", y);
    qs.setValue(name + "_z", z);
}

// A project of the survey's origin; with `sheet`, the document shown over view 1 covering
// the survey (coordinates relative to the origin).
void writeProject(const QString& file, const QString& survey, double e, bool sheet)
{
    QSettings qs(file, QSettings::IniFormat);
    qs.beginWriteArray("Clouds", 1);
    qs.setArrayIndex(0);
    qs.setValue("cloud", survey);
    qs.endArray();
    // View 1 looks straight down on the whole survey.
    writeTopViewCamera(qs, 0.0, e);
    if (!sheet) {
        qs.setValue("originX", 512000.0);
        qs.setValue("originY", 5403000.0);
        qs.setValue("originZ", 0.0);
    } else {
        const double scale = e * 0.9 / 200.0; // a 200 mm sheet inside the survey's square
        beginShownSheet(qs, 200.0, 200.0, scale, 0.05 * e, 0.05 * e, 255.0);
        qs.setValue("decimalPlaces", 2);
        qs.setValue("highlightColor", QColor(0, 255, 0));
        qs.setValue("lineWidth", 0.5);
        qs.setValue("lineColor", QColor(255, 0, 0));
        qs.setValue("textFont", QFont());
        qs.setValue("fontSize", 3.5f);
        qs.setValue("pointFontSize", 10);
        qs.setValue("textColor", QColor(0, 160, 0));
        qs.setValue("textBackgroundColor", QColor(Qt::white));
        qs.setValue("textMask", true);
        qs.beginWriteArray("Items", 2);
        qs.setArrayIndex(0);
        qs.setValue("type", "class AltitudePoint");
        qs.setValue("idView", 1);
        qs.setValue("isVisible", true);
        writeVector(qs, "insertionPoint", 0.5 * e, 0.5 * e, 255.0);
        writeVector(qs, "insertionPointText", 0.6 * e, 0.55 * e, 255.0);
        writeVector(qs, "triangleCorner", 0.5 * e, 0.5 * e, 255.0);
        qs.setArrayIndex(1);
        qs.setValue("type", "class Length");
        qs.setValue("idView", 1);
        qs.setValue("isVisible", true);
        writeVector(qs, "startPoint", 0.2 * e, 0.3 * e, 255.0);
        writeVector(qs, "endPoint", 0.8 * e, 0.3 * e, 255.0);
        writeVector(qs, "mustacheStart", 0.2 * e, 0.3 * e, 255.0);
        writeVector(qs, "mustacheEnd", 0.8 * e, 0.3 * e, 255.0);
        qs.endArray();
        qs.endGroup();
        qs.beginGroup("DocumentGrid");
        qs.setValue("enabled", true);
        qs.setValue("decimalPlacesHorizntal", 0);
        qs.setValue("decimalPlacesVertical", 0);
        qs.setValue("intervalVertical", 1);
        qs.setValue("intervalHorizontal", 1);
        for (const char* margin : {"marginLeft", "marginRight", "marginUp", "marginDown"})
            qs.setValue(margin, 10.0);
        qs.setValue("lineWidth", 1);
        qs.setValue("lineWidthSize", e / 5);
        qs.setValue("lineHeightSize", e / 5);
        qs.setValue("lineColor", QColor(0, 0, 255));
        qs.setValue("textFont", QFont());
        qs.setValue("fontSize", 3.5f);
        qs.setValue("textColor", QColor(255, 0, 255));
        qs.setValue("textBackgroundColor", QColor(Qt::white));
        qs.setValue("gridType", 0);
        qs.setValue("pointMaskState", true);
        qs.endGroup();
    }
    qs.sync();
}

QImage runOn(QTemporaryDir& dir, const QString& tag, const QString& project)
{
    const QString picture = dir.filePath(tag + ".png");
    const ViewerRun run = runViewer(dir.filePath("home-" + tag), {"--screenshot", picture, project});
    EXPECT_TRUE(run.finished) << "the viewer did not finish" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_FALSE(run.err.contains("ERROR:")) << run.report();

    return QImage(picture);
}

} // namespace

TEST(DocumentProgram, AProjectsSheetIsDrawnWithGridLabelsAndItemsOverTheSurvey)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SampleSurveyOptions options = generatedSurveyOptions(40000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const double e = SampleSurveyGenerator(options).extent();
    const QString withSheet = dir.filePath("sheet.qvp");
    const QString without = dir.filePath("plain.qvp");
    writeProject(withSheet, survey, e, true);
    writeProject(without, survey, e, false);

    const QImage baseline = runOn(dir, "plain", without);
    const QImage sheet = runOn(dir, "sheet", withSheet);
    ASSERT_FALSE(baseline.isNull());
    ASSERT_FALSE(sheet.isNull());
    const Counts before = countColours(baseline);
    const Counts after = countColours(sheet);
    // The white sheet shows in the margins and between the points.
    EXPECT_GT(after.white - before.white, 5000) << before.white << " -> " << after.white;
    // Grid lines (and their labels) in blue, the items in red.
    EXPECT_GT(after.blue - before.blue, 500) << before.blue << " -> " << after.blue;
    EXPECT_GT(after.red - before.red, 200) << before.red << " -> " << after.red;
    // The labels: heights and lengths in green, grid values in magenta.
    EXPECT_GT(after.green - before.green, 20) << before.green << " -> " << after.green;
    EXPECT_GT(after.magenta - before.magenta, 20) << before.magenta << " -> " << after.magenta;
}
