// A density map in the VexalViewer program on the test command's virtual display: the
// density job counts a generated survey into a GeoTIFF in the palette's two colours (empty
// cells dark, counted cells magenta); the program, started on the survey and the map, draws
// the map under the points in the top view and closes with no thread left. Skips without a
// display.
#include "GeneratedSurvey.h"
#include "Histograms/DensitiesJob.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "ViewerRun.h"
#include "NeedsDisplay.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool isMagenta(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200; }

// A pixel of the survey's own colours: neither the window's greys nor the map's colours.
bool isPoint(QRgb p)
{
    const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
    return hi - lo > 25 && !isMagenta(p) && !(qRed(p) < 60 && qGreen(p) < 20 && qBlue(p) < 60);
}

// Map pixels next to a point (within two pixels): the map under the points, not the legend.
int magentaBesidePoints(const QImage& image)
{
    int n = 0;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x) {
            if (!isMagenta(image.pixel(x, y)))
                continue;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx)
                    near = isPoint(image.pixel(x + dx, y + dy));
            n += near ? 1 : 0;
        }
    return n;
}

} // namespace

TEST(DensityProgram, TheMapIsDrawnUnderTheSurveyInThePalettesColours)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString survey = writeGeneratedSurvey(dir, generatedSurveyOptions(3000)); // sparse: the map shows between the points

    // Linear colouring in steps of one point: no point dark, any point magenta.
    SDensityJobSettings s;
    s.fn = dir.filePath("density.tif");
    s.size = 5;
    s.files = {survey};
    s.level = 0;
    s.filter.keepOverlap = true;
    s.palette.rgb = {40, 0, 40, 255, 0, 255};
    s.palette.values = {0, 0};
    DensitiesJob job(s);
    QSignalSpy failed(&job, &DensitiesJob::failed);
    job.run();
    ASSERT_EQ(failed.size(), 0) << failed.at(0).at(0).toString().toStdString();
    ASSERT_TRUE(QFile::exists(s.fn));

    const QString picture = dir.filePath("window.png");
    const ViewerRun run = runViewer(dir.filePath("home"), {"--screenshot", picture, survey, s.fn});
    ASSERT_TRUE(run.started) << run.startError.toStdString();
    ASSERT_TRUE(run.finished) << "the viewer did not finish";
    ASSERT_EQ(run.status, QProcess::NormalExit) << run.err.right(4000).toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.right(4000).toStdString();
    EXPECT_TRUE(run.out.contains("0 worker threads running after the window closed")) << run.out.toStdString();

    const QImage window(picture);
    ASSERT_FALSE(window.isNull());
    EXPECT_GT(magentaBesidePoints(window), 200) << "the map's counted cells under the points";
}
