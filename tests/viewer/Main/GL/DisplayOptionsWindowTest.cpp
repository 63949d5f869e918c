// The display options in the real window (Mesa's software OpenGL on the test command's
// virtual display), from a fresh user folder, on a generated survey opened through the
// project panel: every colouring mode of the display-mode dock shows its palette's colours;
// unchecking class 2 removes the ground; "Auto scale" spans the elevation ramp; a ground
// colour edited in the palette editor changes those pixels; Alt+wheel over the view
// changes its point size; a saved set is listed and applied after a restart. Skips without
// a display.
#include "CloudsAdded.h"
#include "GeneratedSurvey.h"
#include "DisplayOptions/Dialogs/CloudDisplayModeWidget.h"
#include "DisplayOptions/Dialogs/DisplayModeDock.h"
#include "DisplayOptions/Dialogs/DisplayOptions.h"
#include "DisplayOptions/Dialogs/PaletteEditor.h"
#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "RealWindow.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"
#include "Views/Window/ViewWindow.h"
#include "NeedsDisplay.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace {

bool near(QRgb p, const QColor& c, int tolerance = 3)
{
    return std::abs(qRed(p) - c.red()) <= tolerance && std::abs(qGreen(p) - c.green()) <= tolerance
        && std::abs(qBlue(p) - c.blue()) <= tolerance;
}

// A pixel of a palette colour as the views shade it (lit, so brighter or darker, with the
// palette colour's hue and saturation).
bool shaded(QRgb p, const QColor& c)
{
    const QColor q(p);
    return q.saturation() > 40 && std::abs(q.hue() - c.hue()) <= 3 && std::abs(q.saturation() - c.saturation()) <= 12;
}

int count(const QImage& image, const std::function<bool(QRgb)>& wanted)
{
    int n = 0;
    for (int y = 30; y < image.height(); ++y) // below the view's title bar
        for (int x = 0; x < image.width(); ++x)
            n += wanted(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool colourful(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 40;
}

// The hue sixths that hold at least `least` colourful pixels.
int hueSixths(const QImage& image, int least)
{
    int sixths[6] = {};
    count(image, [&](QRgb p) {
        if (colourful(p))
            ++sixths[std::clamp(QColor(p).hue() / 60, 0, 5)];
        return false;
    });
    return int(std::count_if(std::begin(sixths), std::end(sixths), [&](int n) { return n >= least; }));
}

// One window on the user folder of the test, with a generated survey opened.
class WindowRun : public RealWindow {
public:
    using RealWindow::RealWindow;

    DisplayOptions& options() const { return *window->getDisplayOptionsDock(); }
    CloudDisplayModeWidget& cloudEditor() const { return *window->getDisplayModeEditor()->cloudEditor(); }

    // The picture once view 1 has drawn everything asked of it.
    QImage settled() { return settledFrame(); }
    QImage inMode(const QString& mode)
    {
        cloudEditor().modeCombo()->setCurrentText(mode);
        return settled();
    }
};

const QColor kGround(166, 112, 60); // class 2 in the shipped class scheme

} // namespace

TEST(DisplayOptionsWindow, ColouringModesPalettesClassesPointSizeAndSetsInTheRealWindow)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QString& home = surveyed.home;
    const QString& survey = surveyed.survey;

    {
        WindowRun run(home);
        ASSERT_TRUE(run.exposed);
        ASSERT_TRUE(run.gl);
        bool warn = true;
        run.window->openCloud(survey, warn, 0, 1);
        VX_ASSERT_WITHIN(120000, cloudsAdded(*run.window, 1));
        VX_ASSERT_WITHIN(60000, count(run.settled(), colourful) > 2000);

        // From the fresh folder every mode shows its palette's colours.
        const QImage classes = run.inMode("Classification");
        const int ground = count(classes, [](QRgb p) { return shaded(p, kGround); });
        EXPECT_GT(ground, 2000) << "the shipped ground colour";
        EXPECT_LT(count(classes, [](QRgb p) { return near(p, QColor(255, 0, 0), 10); }), 50) << "no class is red";
        const QImage elevation = run.inMode("Elevation");
        EXPECT_GE(hueSixths(elevation, 300), 3) << "the elevation ramp spans several hues";
        const QImage intensity = run.inMode("Intensity");
        std::set<int> greys;
        count(intensity, [&](QRgb p) {
            if (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) > 26 && qRed(p) < 196)
                greys.insert(qRed(p));
            return false;
        });
        EXPECT_GE(greys.size(), 10u) << "the intensity ramp's greys";
        EXPECT_GT(count(run.inMode("RGB"), colourful), 2000);
        EXPECT_GT(count(run.inMode("Mix"), colourful), 2000);

        // "Auto scale" spans the ramp over the survey's heights.
        run.options().form().pButtonAutoScaleElevation->click();
        EXPECT_GE(hueSixths(run.inMode("Elevation"), 300), 3);

        // Unchecking class 2 removes the ground.
        run.inMode("Classification");
        QListWidget* list = run.cloudEditor().classList();
        const QList<QListWidgetItem*> groundItems = list->findItems(" 2 :: Ground", Qt::MatchExactly);
        ASSERT_EQ(groundItems.size(), 1);
        emit list->itemClicked(groundItems[0]);
        EXPECT_LT(count(run.settled(), [](QRgb p) { return shaded(p, kGround); }), ground / 20);
        emit list->itemClicked(groundItems[0]);
        EXPECT_GT(count(run.settled(), [](QRgb p) { return shaded(p, kGround); }), ground / 2);

        // A ground colour edited in the palette editor.
        run.options().form().pButtonClassesColorEdit->click();
        paletteeditor& editor = run.options().paletteEditor();
        ASSERT_GT(editor.table()->rowCount(), 2);
        editor.table()->item(2, 1)->setText("20 60 250");
        editor.setDensitySchema();
        const QImage edited = run.settled();
        EXPECT_GT(count(edited, [](QRgb p) { return shaded(p, QColor(20, 60, 250)); }), ground / 2);
        EXPECT_LT(count(edited, [](QRgb p) { return shaded(p, kGround); }), ground / 20);

        // Alt+wheel over the view makes its points larger, and smaller again (fixed sizes, not
        // zoom-dependent). Qt on X11 delivers Alt+wheel as a horizontal turn: a step down
        // comes as angle (-120, 0), a step up as (120, 0), with the Alt modifier.
        run.options().form().radioBGlobalFixed->setChecked(true);
        const QImage fixedSize = run.settled();
        const int before = Settings::DisplaySettings::getInstance()->getGeneralPointSize(1);
        const int covered = count(fixedSize, colourful);
        const QPoint centre(run.gl->width() / 2, run.gl->height() / 2);
        auto altWheel = [&](int steps) {
            QTest::keyPress(run.gl->window()->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
            QWheelEvent wheel(centre, run.gl->mapToGlobal(centre), QPoint(), QPoint(steps, 0), Qt::NoButton,
                              Qt::AltModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(run.gl, &wheel);
            QTest::keyRelease(run.gl->window()->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
        };
        altWheel(-120);
        EXPECT_EQ(Settings::DisplaySettings::getInstance()->getGeneralPointSize(1), before + 5);
        const int larger = count(run.settled(), colourful);
        EXPECT_GT(larger, covered + covered / 10);
        altWheel(120);
        EXPECT_EQ(Settings::DisplaySettings::getInstance()->getGeneralPointSize(1), before);
        EXPECT_LT(count(run.settled(), colourful), larger - covered / 10);

        // A set saved under a new name.
        QComboBox* sets = run.options().form().comboBGlobalSettingsSet;
        run.options().form().hSliderGlobalCloudPointSize->setValue(6);
        emit sets->textActivated("Save current settings");
        QTest::keyClicks(sets->lineEdit(), "Mine");
        QTest::keyClick(sets->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(sets->currentText(), "Mine");
        run.window->getProjectMngr()->clearTree();
    }

    WindowRun again(home);
    QComboBox* sets = again.options().form().comboBGlobalSettingsSet;
    EXPECT_GE(sets->findText("Mine"), 0) << "listed after a restart";
    EXPECT_EQ(sets->currentText(), "Mine") << "and applied";
    EXPECT_EQ(again.options().form().hSliderGlobalCloudPointSize->value(), 6);
    EXPECT_EQ(Settings::DisplaySettings::getInstance()->getGeneralPointSize(1), 6);
}
