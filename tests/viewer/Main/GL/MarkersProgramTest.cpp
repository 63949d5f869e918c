// Markers end to end: the VexalViewer program, started with our screenshot option on a
// project whose "Markers" hold a point, a line, an area and a relative-height marker of a
// red group, and on a generated survey, draws the pin, the line and the ring in red and the
// relative-height label in green over the survey. The same run without the markers is the
// baseline, so the survey's own colours do not count. Skips without a display.
#include "GeneratedSurvey.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "ViewerRun.h"
#include "NeedsDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

struct Counts {
    int red = 0;
    int green = 0;
};

// Saturated red and green pixels of the window's middle, where the views are.
Counts countColours(const QImage& image)
{
    Counts c;
    for (int y = image.height() / 8; y < image.height() * 7 / 8; ++y)
        for (int x = image.width() / 5; x < image.width() * 4 / 5; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
                ++c.red;
            if (qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60)
                ++c.green;
        }
    return c;
}

struct Mark {
    const char* name;
    int type;
    std::vector<std::array<double, 3>> coords;
};

// A project of the survey's origin with these markers (vertices relative to the origin).
void writeProject(const QString& file, const std::vector<Mark>& marks)
{
    QSettings qs(file, QSettings::IniFormat);
    qs.setValue("originX", 512000.0);
    qs.setValue("originY", 5403000.0);
    qs.setValue("originZ", 0.0);
    qs.beginWriteArray("Markers");
    for (int i = 0; i < int(marks.size()); ++i) {
        qs.setArrayIndex(i);
        qs.setValue("name", marks[size_t(i)].name);
        qs.setValue("type", marks[size_t(i)].type);
        qs.setValue("groupName", "Survey marks");
        qs.beginWriteArray("coords");
        for (int k = 0; k < int(marks[size_t(i)].coords.size()); ++k) {
            qs.setArrayIndex(k);
            qs.setValue("coord_x", marks[size_t(i)].coords[size_t(k)][0]);
            qs.setValue("coord_y", marks[size_t(i)].coords[size_t(k)][1]);
            qs.setValue("coord_z", marks[size_t(i)].coords[size_t(k)][2]);
        }
        qs.endArray();
    }
    qs.endArray();
    qs.sync();
}

// Runs the viewer on the project and the survey; the picture of its window.
QImage runOn(QTemporaryDir& dir, const QString& tag, const QString& project, const QString& survey)
{
    const QString picture = dir.filePath(tag + ".png");
    // The user's marker groups: "Survey marks" is red, two pixels wide, with its labels.
    const QString home = dir.filePath("home-" + tag);
    const QString groups = home + "/.local/share/Velkor Software/Vexal Viewer/Layouts/MarkerGroups";
    QDir().mkpath(groups);
    QFile file(groups + "/groups.dat");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Survey marks|255;0;0;255|2|1\r\n");
    file.close();
    const ViewerRun run = runViewer(home, {"--screenshot", picture, project, survey});
    EXPECT_TRUE(run.finished) << "the viewer did not finish" << run.report();
    EXPECT_EQ(run.exitCode, 0) << run.report();
    EXPECT_FALSE(run.err.contains("ERROR:")) << run.report();
    return QImage(picture);
}

} // namespace

TEST(MarkersProgram, AProjectsMarkersAreDrawnInTheirGroupColourWithTheRelativeHeightLabel)
{
    VX_SKIP_WITHOUT_DISPLAY();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SampleSurveyOptions options = generatedSurveyOptions(60000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const double e = SampleSurveyGenerator(options).extent();

    const double c = e / 2;
    std::vector<Mark> marks{
        {"well", int(0x80000001u), {{c, c, 250}}},
        {"road", int(0x80000002u), {{e * 0.1, e * 0.2, 265}, {e * 0.9, e * 0.2, 265}}},
        {"field", int(0x80000003u), {}},
        {"12.5", int(0x80000004u), {{e * 0.3, e * 0.7, 250}, {e * 0.35, e * 0.75, 262.5}}},
    };
    for (int i = 0; i <= 100; ++i) {
        const double a = 2 * M_PI * (i % 100) / 100;
        marks[2].coords.push_back({c + e * 0.3 * std::cos(a), c + e * 0.3 * std::sin(a), 265});
    }
    const QString withMarkers = dir.filePath("markers.qvp");
    const QString without = dir.filePath("plain.qvp");
    writeProject(withMarkers, marks);
    writeProject(without, {});

    const QImage baseline = runOn(dir, "plain", without, survey);
    const QImage marked = runOn(dir, "markers", withMarkers, survey);
    ASSERT_FALSE(baseline.isNull());
    ASSERT_FALSE(marked.isNull());
    const Counts before = countColours(baseline);
    const Counts after = countColours(marked);
    // The ring alone is hundreds of pixels long; a label some tens of glyph pixels.
    EXPECT_GT(after.red - before.red, 300) << before.red << " -> " << after.red;
    EXPECT_GT(after.green - before.green, 10) << before.green << " -> " << after.green;
}
