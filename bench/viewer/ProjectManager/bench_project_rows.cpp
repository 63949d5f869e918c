// A large project in the real main window, as the user meets it: a project of n point clouds
// is opened, saved over itself, then every cloud row is selected (the group's Select All) and
// removed, and last the project is opened again and cleared (File > New's clearing of the
// tree). Its clouds are either missing (their drive is not mounted: the opening is timed until
// its one box of failures is shown) or present, tiny surveys whose caches the window made in an
// opening before (timed until every cloud is shown). Each figure is the median of the rounds,
// a new window per round; the machine's load is printed beside them. Build it from the
// previous release's sources as well to set its figures beside these. Run it under a display
// (scripts/with-display.sh, with LIBGL_ALWAYS_SOFTWARE=1), from a Release build:
//   bench_project_rows [counts=1000,10000] [rounds=3] [kinds=missing,present] [folder=temporary]
#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"
#include "Main/VexalApplication.h"
#include "Main/ViewerServices.h"
#include "PointsConversion/CloudConvertManager.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "Settings/ViewerState.h"
#include "SampleSurvey/SampleSurveyGenerator.h"

#include "BenchMeasures.h"
#include "BenchScratch.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace benchmeasures;

// Every question Yes, every dialog cancelled; the boxes counted.
class CountedDialogs : public UnattendedDialogs {
public:
    int boxes = 0;
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override
    {
        ++boxes;
        UnattendedDialogs::message(parent, kind, title, text);
    }
};

// The project of `clouds` strips in `dir`; `present`: each a copy of one tiny survey.
void writeProject(const QString& project, const QString& dir, int clouds, bool present)
{
    QDir().mkpath(dir);
    const QString survey = dir + "/survey.las";
    if (present) {
        SampleSurveyOptions options;
        options.pointCount = 200;
        writeSampleSurvey(QFile::encodeName(survey).toStdString(), options);
    }
    QSettings qs(project, QSettings::IniFormat);
    qs.setValue("lowDiskSpaceGB", 0);
    qs.beginWriteArray("Clouds", clouds);
    for (int i = 0; i < clouds; ++i) {
        const QString strip = QString("%1/strip-%2.las").arg(dir).arg(i, 6, 10, QLatin1Char('0'));
        if (present && !QFile::copy(survey, strip)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(strip));
            std::exit(1);
        }
        qs.setArrayIndex(i);
        qs.setValue("cloud", strip);
    }
    qs.endArray();
    qs.sync();
}

// Seconds `work` takes, with the events it leaves (rows deleted later, queued counts) handled.
template <class Work> double timed(Work work)
{
    QElapsedTimer t;
    t.start();
    work();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e9;
}

// One round over a new window: the seconds of each step, by name.
std::map<std::string, double> round(const QString& folder, int clouds, bool present)
{
    std::map<std::string, double> took;
    const QString project = folder + "/strips.qvp";
    writeProject(project, folder + (present ? "/strips" : "/drive-not-mounted"), clouds, present);
    appstate.setApplicationDirPath(QCoreApplication::applicationDirPath());
    appstate.setUserHomeDirPath(folder + "/user");
    appstate.config_file = folder + "/user/viewer.cfg";
    appstate.config.setDefaultValues();
    appstate.config.colorSchemeFile.clear();
    appstate.loadUserConfiguration();
    appstate.app_cache_dir = folder + "/cache";

    CountedDialogs dialogs;
    MainWindowSetup setup;
    setup.dialogs = &dialogs;
    setup.panelDialogs = &dialogs;
    setup.serverPlugin = folder + "/no-server-plugin";
    auto window = std::make_unique<MainWindow>(setup);
    window->initializeConnections();
    window->resize(1280, 1000);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        std::fprintf(stderr, "the window was not shown\n");
        std::exit(1);
    }
    ProjectManagerWidget& panel = *window->getProjectMngr();
    velkorEntries& group = *panel.model()->lasEntries;

    // Missing clouds are said in one box; present ones are each shown.
    const auto opened = [&] {
        window->loadProject(project);
        const bool ended = QTest::qWaitFor(
            [&] {
                return (present ? window->getLoadedClouds().first == clouds : dialogs.boxes > 0)
                    && window->conversions().waitingCount() == 0 && window->conversions().startedCount() == 0;
            },
            1800000);
        if (!ended)
            std::fprintf(stderr, "the opening did not end within 30 minutes\n");
    };
    if (present) { // the caches are made
        opened();
        panel.clearTree();
    }
    took["open"] = timed(opened);
    if (group.childCount() != clouds || dialogs.boxes != (present ? 0 : 1))
        std::fprintf(stderr, "opened %d rows of %d, %d boxes\n", group.childCount(), clouds, dialogs.boxes);
    took["save"] = timed([&] {
        if (!appstate.Save(appstate.config_file, true, false, false))
            std::fprintf(stderr, "not saved: %s\n", qPrintable(appstate.lastSaveError()));
    });
    took["select all"] = timed([&] { panel.selectAll(&group); });
    took["remove selected"] = timed([&] { panel.removeSelectedItems(); });
    if (group.childCount() != 0)
        std::fprintf(stderr, "%d rows left after the removal\n", group.childCount());

    // Open again, and clear the tree as New project does.
    opened();
    took["clear"] = timed([&] { panel.clearTree(); });
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return took;
}

} // namespace

int main(int argc, char** argv)
{
    // The user's own settings are never read or written: Qt's test locations, under the scratch home.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    std::vector<int> counts;
    for (const QString& c : args.value(0, "1000,10000").split(','))
        if (const int n = c.toInt(); n > 0)
            counts.push_back(n);
    const int rounds = std::max(1, args.value(1, "3").toInt());
    const QStringList kinds = args.value(2, "missing,present").split(',');
    const auto scratch = benchScratch(args.value(3), "bench-project-rows-XXXXXX");
    qputenv("HOME", QFile::encodeName(scratch->filePath("home")));
    QDir().mkpath(scratch->filePath("home"));

    VexalApplication app(argc, argv);
    ViewerServices::registerMetaTypes();
    std::printf("load average %.1f\n", loadAverage());
    for (const QString& kind : kinds)
        for (const int clouds : counts) {
            std::map<std::string, std::vector<double>> all;
            for (int r = 0; r < rounds; ++r) {
                QTemporaryDir folder(scratch->filePath("round-XXXXXX"));
                for (const auto& [step, seconds] : round(folder.path(), clouds, kind == "present"))
                    all[step].push_back(seconds);
            }
            for (const char* step : {"open", "save", "select all", "remove selected", "clear"})
                std::printf("%6d %s clouds: %-16s %8.3f s (median of %d)\n", clouds, qPrintable(kind), step,
                            median(all[step]), rounds);
            std::fflush(stdout);
        }
    std::printf("load average %.1f\n", loadAverage());
    return 0;
}
