#include "Settings/AppLocations.h"
#include "Settings/ViewerState.h"

#include "Common/SettingsTable.h"

#include "FakeWindow.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <unistd.h>

namespace {

void writeIni(const QString& path, const QList<QPair<QString, QVariant>>& keys)
{
    QSettings qs(path, QSettings::IniFormat);
    for (const auto& [k, v] : keys)
        qs.setValue(k, v);
    qs.sync();
}

class ViewerStateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }
    QTemporaryDir tmp;
    QString file(const QString& name) const { return tmp.filePath(name); }
};

} // namespace

TEST_F(ViewerStateTest, FreshStateDefaults)
{
    ViewerState s("viewer.cfg");
    EXPECT_EQ(s.config_file, "viewer.cfg");
    EXPECT_TRUE(s.app_cache_dir.endsWith("Velkor Software/Vexal Viewer Cache"));
    s.prepareCacheRoot();
    EXPECT_TRUE(QDir(s.app_cache_dir).exists());
    EXPECT_EQ(s.wms_cache_dir, s.app_cache_dir + "/wms_cache/");
    EXPECT_EQ(s.logFileName, s.userHomeDirPath + "/VexalViewer.log");
    EXPECT_EQ(s.cacheBehaviour, 0);
    EXPECT_EQ(s.lowDiskSpaceGB, 5);
    EXPECT_FALSE(s.standaloneConfiguration);
    EXPECT_FALSE(s.includeCacheInProject);
    EXPECT_FALSE(s.useDefaultCS);
    EXPECT_EQ(s.defaultEPSGCode, 0);
    EXPECT_TRUE(s.firstRun);
    EXPECT_TRUE(s.usedLocale.isEmpty());
    EXPECT_FALSE(s.removeNoise);
    EXPECT_FALSE(s.useLog);
    EXPECT_EQ(s.representativeStep, 10);
    EXPECT_EQ(s.maxConvertThreads, 3);
    EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), 3);
    EXPECT_EQ(QThreadPool::globalInstance()->expiryTimeout(), 3000);
    EXPECT_EQ(s.MAX_TEXTURE_SIZE, 2048);
    EXPECT_EQ(s.QUICK_TEST_POINT_CAPACITY, 100000);
    EXPECT_EQ(s.INSTANT_DRAW_BUFFER_CAPACITY, 1000000);
    EXPECT_EQ(s.INITIAL_VECTOR_BUFFER_CAPACITY, 200000);
    EXPECT_FALSE(s.defaultCloudsRamCache);
    EXPECT_TRUE(s.autoscaleElevation);
    EXPECT_EQ(s.minPtsPercentNoise, 2.0);
    EXPECT_EQ(s.rangeDivider, 100);
    EXPECT_EQ(s.minPtsCountInIntensityRange, 1000);
    EXPECT_FALSE(s.drawIntensityBeyondAutoScale);
    EXPECT_EQ(s.pointNoiseCounter, 100);
    EXPECT_EQ(s.precisionDzMarkers, 1);
    EXPECT_EQ(s.wmsCoordPrec, 10);
    EXPECT_EQ(s.maxWMSPixelSize, 0.01);
    EXPECT_EQ(s.minWMSPixelSize, 500);
    EXPECT_EQ(s.maxDaysInCache, 14);
    EXPECT_EQ(s.maxCacheMB, 120);
    EXPECT_EQ(s.missionTreeTimeStep, 10);
    EXPECT_EQ(s.missionTreeXYStep, 5.0);
    EXPECT_EQ(s.trajectoryPosition, double3(0, 0, 0));
    EXPECT_FALSE(s.isPerpectiveView);
    EXPECT_FALSE(s.hidePhotoFootprints);
    EXPECT_TRUE(s.openImagesWithVideo);
    EXPECT_EQ(s.cameraAngle, 56);
    EXPECT_EQ(s.MarkerSymbol, "marker");
    EXPECT_EQ(s.OriginSymbol, "origin");
    for (const QString* d : {&s.markerLoadLastDir, &s.markerSaveLastDir, &s.cloudLastDir,
                             &s.imageLastDir, &s.missionLastDir, &s.configurationLastDir,
                             &s.viewFileLastDir, &s.viewMoviewLastDir})
        EXPECT_EQ(*d, AppLocations::documentsLocation()) << "the dialogs never start in the cache";
    EXPECT_FALSE(s.mouseWheelInverted);
    EXPECT_FALSE(s.mouseMoveInverted);
    EXPECT_EQ(s.config.displayMode, "RGB");
    EXPECT_EQ(s.config.cloudDetail, 50);
    EXPECT_EQ(s.crossSectionSettings.length, 10.0);
    EXPECT_TRUE(s.pendingMessages().isEmpty());
}

TEST_F(ViewerStateTest, ConfigurationWithOneKeyLoadsTheFileDefaultsNotTheConstructorOnes)
{
    writeIni(file("viewer.cfg"), {{"RepresentativeStep", 3}});
    ViewerState s("viewer.cfg");
    const QString logBefore = s.logFileName;
    s.markerLoadLastDir = "/kept";
    s.Load(file("viewer.cfg"));
    EXPECT_EQ(s.config_file, file("viewer.cfg"));
    EXPECT_EQ(s.representativeStep, 10);
    EXPECT_EQ(s.pointNoiseCounter, 500);
    EXPECT_EQ(s.maxDaysInCache, 7);
    EXPECT_EQ(s.minWMSPixelSize, 100);
    EXPECT_EQ(s.config.trajectoryLine.getB(), 0);
    EXPECT_EQ(s.config.TrajectoryColor, QColor(0, 0, 0));
    EXPECT_EQ(s.config.footprintLine.getR(), 254);
    EXPECT_EQ(s.config.cloudDetail, 50);
    EXPECT_EQ(s.config.modelDetail, 50);
    EXPECT_TRUE(s.MarkerSymbol.isEmpty());
    EXPECT_TRUE(s.config.displayMode.isEmpty());
    EXPECT_EQ(s.config.activeElevationRange, 0.0);
    EXPECT_EQ(s.config.elevationSet, "Rainbow");
    EXPECT_EQ(s.config.intensitySet, "Intensity smoothed");
    EXPECT_EQ(s.config.mixSet, "RGB_Intensity");
    EXPECT_EQ(s.config.mixIntensSlider, 50);
    EXPECT_EQ(s.config.mixRgbSlider, 90);
    EXPECT_EQ(s.config.activeIntensityStartColor, QColor(186, 186, 186));
    EXPECT_EQ(s.config.activeIntensityEndColor, QColor(26, 26, 26));
    EXPECT_EQ(s.config.globalSet, "Fixed size points");
    EXPECT_EQ(s.config.pointSizeMode, cpAutoSize);
    EXPECT_TRUE(s.firstRun);
    EXPECT_EQ(s.logFileName, logBefore);
    EXPECT_EQ(s.markerLoadLastDir, "/kept");
    EXPECT_EQ(s.wms_cache_dir, s.app_cache_dir + "/wms_cache/");
}

struct LimitCase { const char* name; const char* key; QVariant value; std::function<double(const ViewerState&)> field; double expected; };
class LoadLimits : public ViewerStateTest, public ::testing::WithParamInterface<LimitCase> {};
TEST_P(LoadLimits, ValueIsBroughtIntoRange)
{
    writeIni(file("viewer.cfg"), {{GetParam().key, GetParam().value}});
    ViewerState s("viewer.cfg");
    s.Load(file("viewer.cfg"));
    EXPECT_EQ(GetParam().field(s), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(All, LoadLimits, ::testing::Values(
    LimitCase{"MaxScaleRaised", "WMS/Max%20scale", 0.001, [](auto& s) { return s.maxWMSPixelSize; }, 0.01},
    LimitCase{"NegativeNoisePercent", "minPtsCountInZRange", -1, [](auto& s) { return s.minPtsPercentNoise; }, 0},
    LimitCase{"IntensityCountZero", "minPtsCountInIntensityRange", 0, [](auto& s) { return double(s.minPtsCountInIntensityRange); }, 1},
    LimitCase{"NoiseCounterNegative", "pointNoiseCounter", -5, [](auto& s) { return double(s.pointNoiseCounter); }, 0},
    LimitCase{"NoiseCounterZero", "pointNoiseCounter", 0, [](auto& s) { return double(s.pointNoiseCounter); }, 0},
    LimitCase{"RepresentativeStepSmall", "RepresentativeStep", 3, [](auto& s) { return double(s.representativeStep); }, 10},
    LimitCase{"RepresentativeStepKept", "RepresentativeStep", 25, [](auto& s) { return double(s.representativeStep); }, 25},
    LimitCase{"DetailZeroStaysZero", "CloudPoint/Detail", 0, [](auto& s) { return double(s.config.cloudDetail); }, 0},
    // Text that is no number is not used (never read as 0): the value a missing key gives.
    LimitCase{"DetailNotANumber", "CloudPoint/Detail", "abc", [](auto& s) { return double(s.config.cloudDetail); }, 50},
    LimitCase{"ModelDetailNotANumber", "CloudPoint/ModelDetail", "x", [](auto& s) { return double(s.config.modelDetail); }, 50},
    LimitCase{"DecimalCommaIsNoNumber", "CloudPoint/Detail", "12,5", [](auto& s) { return double(s.config.cloudDetail); }, 50},
    LimitCase{"WrongKindIsTheDefaultThreads", "MaxConvertThreads", "many", [](auto& s) { return double(s.maxConvertThreads); }, 3},
    LimitCase{"FractionIsNoThreadCount", "MaxConvertThreads", "2.5", [](auto& s) { return double(s.maxConvertThreads); }, 3}),
    [](const auto& i) { return std::string(i.param.name); });

// Every key of the settings part: a file holding a non-default value under each key loads
// into the right field, and saving writes the same value back under the same key.
struct KeyCase { const char* key; QVariant value; std::function<QVariant(ViewerState&)> field; };

static const QList<KeyCase>& keyCases()
{
    static const QList<KeyCase> cases = {
        {"Footprint/Color_R", 11, [](ViewerState& s) { return int(s.config.footprintLine.getR()); }},
        {"Footprint/Color_G", 12, [](ViewerState& s) { return int(s.config.footprintLine.getG()); }},
        {"Footprint/Color_B", 13, [](ViewerState& s) { return s.config.FootprintColor.blue(); }},
        {"Footprint/Mode", 0, [](ViewerState& s) { return int(s.config.footprintMode); }},
        {"Footprint/PixelSize", 31, [](ViewerState& s) { return s.config.footprintPixels; }},
        {"Footprint/MeterSize", 3.25, [](ViewerState& s) { return s.config.footprintMeters; }},
        {"Marker/Mode", 0, [](ViewerState& s) { return int(s.config.markerDisplayMode); }},
        {"Marker/PixelSize", 33, [](ViewerState& s) { return s.config.markerPixels; }},
        {"Marker/MeterSize", 4.5, [](ViewerState& s) { return s.config.markerMeters; }},
        {"TrajectoryColor/R", 21, [](ViewerState& s) { return int(s.config.trajectoryLine.getR()); }},
        {"TrajectoryColor/G", 22, [](ViewerState& s) { return int(s.config.trajectoryLine.getG()); }},
        {"TrajectoryColor/B", 23, [](ViewerState& s) { return s.config.TrajectoryColor.blue(); }},
        {"Marker/Symbol", "pin", [](ViewerState& s) { return s.MarkerSymbol; }},
        {"Origin/Symbol", "cross", [](ViewerState& s) { return s.OriginSymbol; }},
        {"Display/eMode", 3, [](ViewerState& s) { return int(s.config.eDisplayMode); }},
        {"Display/Mode", QString::fromUtf8("Intensywność"), [](ViewerState& s) { return s.config.displayMode; }},
        {"Display/SchemeFile", QString::fromUtf8("/home/ewa/Łódź/classcolors.cls"), [](ViewerState& s) { return s.config.colorSchemeFile; }},
        {"Display/ElevationSchemeStart", 12.5, [](ViewerState& s) { return s.config.activeElevationSchema.getStartValue(); }},
        {"Display/ElevationSchemeRange", 80.0, [](ViewerState& s) { return s.config.activeElevationRange; }},
        {"Display/ElevationSmoothColors", false, [](ViewerState& s) { return s.config.smoothElevColors; }},
        {"Display/ElevationSet", "Terrain", [](ViewerState& s) { return s.config.elevationSet; }},
        {"Display/ElevationScheme", "Terrain", [](ViewerState& s) { return s.config.activeElevationSchema.getName(); }},
        {"Display/ElevationSchemeFile", "/p/terrain.pal", [](ViewerState& s) { return s.config.activeElevationSchemaFile; }},
        {"Display/IntensitySet", "Intensity raw", [](ViewerState& s) { return s.config.intensitySet; }},
        {"Display/IntensityScheme", "Hot", [](ViewerState& s) { return s.config.activeIntensitySchema.getName(); }},
        {"Display/IntensitySchemeStart", 7.0, [](ViewerState& s) { return s.config.activeIntensitySchema.getStartValue(); }},
        {"Display/IntensitySchemeRange", 900.0, [](ViewerState& s) { return s.config.activeIntensityRange; }},
        {"Display/IntensitySmoothColors", false, [](ViewerState& s) { return s.config.smoothIntenColors; }},
        {"Display/IntensityStartColor", QColor(1, 2, 3), [](ViewerState& s) { return s.config.activeIntensityStartColor; }},
        {"Display/IntensityEndColor", QColor(4, 5, 6), [](ViewerState& s) { return s.config.activeIntensityEndColor; }},
        {"Display/MixSet", "Mix2", [](ViewerState& s) { return s.config.mixSet; }},
        {"Display/MixClassSlider", 5, [](ViewerState& s) { return s.config.mixClassSlider; }},
        {"Display/MixElevationSlider", 6, [](ViewerState& s) { return s.config.mixElevationSlider; }},
        {"Display/MixIntensSlider", 7, [](ViewerState& s) { return s.config.mixIntensSlider; }},
        {"Display/MixRgbSlider", 8, [](ViewerState& s) { return s.config.mixRgbSlider; }},
        {"defaultEPSGCode", 2180, [](ViewerState& s) { return s.useDefaultCS ? s.defaultEPSGCode : -1; }},
        {"firstRun", false, [](ViewerState& s) { return s.firstRun; }},
        {"usedLocale", "pl_PL", [](ViewerState& s) { return s.usedLocale; }},
        {"removeNoise", true, [](ViewerState& s) { return s.removeNoise; }},
        {"mouseWheelInverted", true, [](ViewerState& s) { return s.mouseWheelInverted; }},
        {"mouseMoveInverted", true, [](ViewerState& s) { return s.mouseMoveInverted; }},
        {"useLog", true, [](ViewerState& s) { return s.useLog; }},
        {"logFile", "/var/log/vx.log", [](ViewerState& s) { return s.logFileName; }},
        {"MaxConvertThreads", 5, [](ViewerState& s) { return s.maxConvertThreads; }},
        {"MAX_TEXTURE_SIZE", 4096, [](ViewerState& s) { return s.MAX_TEXTURE_SIZE; }},
        {"QUICK_TEST_POINT_CAPACITY", 5000, [](ViewerState& s) { return s.QUICK_TEST_POINT_CAPACITY; }},
        {"INSTANT_DRAW_BUFFER_CAPACITY", 6000, [](ViewerState& s) { return s.INSTANT_DRAW_BUFFER_CAPACITY; }},
        {"INITIAL_VECTOR_BUFFER_CAPACITY", 7000, [](ViewerState& s) { return s.INITIAL_VECTOR_BUFFER_CAPACITY; }},
        {"RepresentativeStep", 12, [](ViewerState& s) { return s.representativeStep; }},
        {"app_cache_dir", "/data/vxcache", [](ViewerState& s) { return s.app_cache_dir; }},
        {"cacheBehaviour", 2, [](ViewerState& s) { return s.cacheBehaviour; }},
        {"lowDiskSpaceGB", 9, [](ViewerState& s) { return s.lowDiskSpaceGB; }},
        {"includeCacheInProject", false, [](ViewerState& s) { return s.includeCacheInProject; }},
        {"defaultCloudsRamCache", true, [](ViewerState& s) { return s.defaultCloudsRamCache; }},
        {"AutoScaleElevation", false, [](ViewerState& s) { return s.autoscaleElevation; }},
        {"minPtsCountInZRange", 3.5, [](ViewerState& s) { return s.minPtsPercentNoise; }},
        {"minPtsCountInIntensityRange", 77, [](ViewerState& s) { return s.minPtsCountInIntensityRange; }},
        {"pointNoiseCounter", 42, [](ViewerState& s) { return s.pointNoiseCounter; }},
        {"rangeDivider", 64, [](ViewerState& s) { return s.rangeDivider; }},
        {"drawIntensityBeyondAutoScale", true, [](ViewerState& s) { return s.drawIntensityBeyondAutoScale; }},
        {"WMS/cachedir", "/data/wms/", [](ViewerState& s) { return s.wms_cache_dir; }},
        {"WMS/Coord precision", 6, [](ViewerState& s) { return s.wmsCoordPrec; }},
        {"WMS/Max scale", 0.5, [](ViewerState& s) { return s.maxWMSPixelSize; }},
        {"WMS/Min scale", 250.0, [](ViewerState& s) { return s.minWMSPixelSize; }},
        {"WMS/DaysInCache", 30, [](ViewerState& s) { return s.maxDaysInCache; }},
        {"WMS/MaxCacheMBSize", 512, [](ViewerState& s) { return s.maxCacheMB; }},
        {"WMS/missionTreeTimeStep", 4, [](ViewerState& s) { return s.missionTreeTimeStep; }},
        {"WMS/missionTreeXYStep", 2.5, [](ViewerState& s) { return s.missionTreeXYStep; }},
        {"ShowImagesWithVideo", false, [](ViewerState& s) { return s.openImagesWithVideo; }},
        {"Camera/cameraAngle", 40, [](ViewerState& s) { return s.cameraAngle; }},
        {"Density/ColorScheme", 2, [](ViewerState& s) { return s.config.activeDensityColorSchemeID; }},
        {"Density/RangeSize", 7.5, [](ViewerState& s) { return s.config.activeDensityRangeSize; }},
        {"Density/Level", 20.0, [](ViewerState& s) { return s.config.activeDensityLevel; }},
        {"Density/ReturnNumber", 1, [](ViewerState& s) { return s.config.activeDensityReturnNumber; }},
        {"Density/GetOverlapped", 1, [](ViewerState& s) { return s.config.activeDensityGetOverlapped; }},
        {"CloudPoint/GlobalSet", "Big points", [](ViewerState& s) { return s.config.globalSet; }},
        {"CloudPoint/Mode", 0, [](ViewerState& s) { return int(s.config.pointSizeMode); }},
        {"CloudPoint/Size", 3.0, [](ViewerState& s) { return s.config.pointSize; }},
        {"CloudPoint/Suwak", 20, [](ViewerState& s) { return s.config.suwakValue; }},
        {"CloudPoint/ApplyToCrossProfile", 0, [](ViewerState& s) { return s.config.applyPtSizeToCrossProfile; }},
        {"CloudPoint/Brightness", -10, [](ViewerState& s) { return s.config.cloudBrightness; }},
        {"CloudPoint/Detail", 70, [](ViewerState& s) { return s.config.cloudDetail; }},
        {"CloudPoint/ModelDetail", 30, [](ViewerState& s) { return s.config.modelDetail; }},
        {"History/markerLoadLastDir", "/h/1", [](ViewerState& s) { return s.markerLoadLastDir; }},
        {"History/markerSaveLastDir", "/h/2", [](ViewerState& s) { return s.markerSaveLastDir; }},
        {"History/cloudLastDir", "/h/3", [](ViewerState& s) { return s.cloudLastDir; }},
        {"History/imageLastDir", "/h/4", [](ViewerState& s) { return s.imageLastDir; }},
        {"History/missionLastDir", "/h/5", [](ViewerState& s) { return s.missionLastDir; }},
        {"History/configurationLastDir", "/h/6", [](ViewerState& s) { return s.configurationLastDir; }},
        {"History/viewFileLastDir", "/h/7", [](ViewerState& s) { return s.viewFileLastDir; }},
        {"History/viewMoviewLastDir", "/h/8", [](ViewerState& s) { return s.viewMoviewLastDir; }},
    };
    return cases;
}

TEST_F(ViewerStateTest, EveryKeyIsReadIntoItsFieldAndWrittenBack)
{
    QList<QPair<QString, QVariant>> keys;
    for (const KeyCase& c : keyCases())
        keys.append({c.key, c.value});
    writeIni(file("in.cfg"), keys);

    ViewerState s("viewer.cfg");
    s.Load(file("in.cfg"));
    for (const KeyCase& c : keyCases())
        EXPECT_EQ(c.field(s).toString(), c.value.toString()) << "reading " << c.key;

    ASSERT_TRUE(s.Save(file("out.cfg"), false, false, false));
    QSettings out(file("out.cfg"), QSettings::IniFormat);
    for (const KeyCase& c : keyCases())
        EXPECT_EQ(out.value(c.key).toString(), c.value.toString()) << "writing " << c.key;
    EXPECT_EQ(out.value("standaloneConfiguration").toBool(), false);

    // And the written file reads back into the same fields.
    ViewerState again("viewer.cfg");
    again.Load(file("out.cfg"));
    for (const KeyCase& c : keyCases())
        EXPECT_EQ(c.field(again).toString(), c.value.toString()) << "re-reading " << c.key;
}

TEST_F(ViewerStateTest, FreshStateHoldsTheDefaultsOfItsSettingsTables)
{
    ViewerState s("viewer.cfg");
    EXPECT_EQ(DisplayConfig::settingsTable().keysOffDefault(s.config), QStringList());
    for (const auto* table : {&ViewerState::settingsTable(), &ViewerState::exportTable(),
                              &ViewerState::historyTable()})
        EXPECT_EQ(table->keysOffDefault(s), QStringList()) << table->group().toStdString();
}

// A key added to a table is added to the round trip above: every key of the settings part
// but the two that Save takes from its arguments.
TEST_F(ViewerStateTest, EveryTableKeyIsInTheRoundTrip)
{
    QStringList tableKeys = DisplayConfig::settingsTable().keys() + ViewerState::settingsTable().keys();
    for (const QString& key : ViewerState::historyTable().keys())
        tableKeys << ViewerState::historyTable().group() + "/" + key;
    for (const QString& key : std::as_const(tableKeys)) {
        // A colour row names the prefix of its three keys.
        const bool covered = std::any_of(keyCases().begin(), keyCases().end(), [&](const KeyCase& c) {
            return QString(c.key).startsWith(key);
        });
        EXPECT_TRUE(covered) << key.toStdString();
    }
}

TEST_F(ViewerStateTest, KeysUseQtIniEscapingForBlanks)
{
    ViewerState s("viewer.cfg");
    ASSERT_TRUE(s.Save(file("esc.cfg"), false, false, false));
    QFile f(file("esc.cfg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[WMS]")) << text.constData();
    EXPECT_TRUE(text.contains("Coord%20precision=10"));
    EXPECT_TRUE(text.contains("Max%20scale=0.01"));
}

TEST_F(ViewerStateTest, DefaultCoordinateSystemIsWrittenOnlyWhenUsed)
{
    ViewerState s("viewer.cfg");
    s.defaultEPSGCode = 2180;
    s.useDefaultCS = false;
    ASSERT_TRUE(s.Save(file("a.cfg"), false, false, false));
    EXPECT_EQ(QSettings(file("a.cfg"), QSettings::IniFormat).value("defaultEPSGCode").toInt(), 0);
    s.useDefaultCS = true;
    ASSERT_TRUE(s.Save(file("b.cfg"), false, false, false));
    EXPECT_EQ(QSettings(file("b.cfg"), QSettings::IniFormat).value("defaultEPSGCode").toInt(), 2180);
}

TEST_F(ViewerStateTest, EverySaveEndsTheFirstRun)
{
    ViewerState s("viewer.cfg");
    ASSERT_TRUE(s.firstRun);
    ASSERT_TRUE(s.Save(file("a.cfg"), false, false, false));
    EXPECT_FALSE(s.firstRun);
    ViewerState next("viewer.cfg");
    next.Load(file("a.cfg"));
    EXPECT_FALSE(next.firstRun);
}

TEST_F(ViewerStateTest, CacheRootMovesOnlyWithSettingsAndNeverToTheOldTemporaryLocation)
{
    ViewerState s("viewer.cfg");
    FakeWindow window;
    window.installIn(s);
    const QString root = s.app_cache_dir;
    writeIni(file("old.cfg"), {{"app_cache_dir", QDir::tempPath() + "/Vexal ViewerCache"}});
    s.Load(file("old.cfg"));
    EXPECT_EQ(s.app_cache_dir, root);

    writeIni(file("empty.cfg"), {{"app_cache_dir", ""}});
    s.Load(file("empty.cfg"));
    EXPECT_EQ(s.app_cache_dir, root);

    writeIni(file("p.qvp"), {{"app_cache_dir", "/elsewhere"}});
    s.Load(file("p.qvp"), true);
    EXPECT_EQ(s.app_cache_dir, root);

    s.Load(file("p.qvp"));
    EXPECT_EQ(s.app_cache_dir, "/elsewhere");
}

TEST_F(ViewerStateTest, SaveUnderANewNameMovesTheStateToThatFile)
{
    FakeWindow shell;
    ViewerState s("viewer.cfg");
    shell.installIn(s);
    ASSERT_TRUE(s.Save(file("viewer.cfg"), false, false, false));
    EXPECT_EQ(s.config_file, file("viewer.cfg"));
    EXPECT_EQ(QSettings(file("viewer.cfg"), QSettings::IniFormat).value("MW/geometry").toByteArray(),
              QByteArray("geo-bytes"));

    s.Load(file("viewer.cfg"));
    EXPECT_EQ(shell.layout.restoredGeometry, QByteArray("geo-bytes"));
    EXPECT_EQ(shell.layout.restoredState, QByteArray("state-bytes"));
}

TEST_F(ViewerStateTest, FailedSaveIsReportedNotAnnouncedAsSaved)
{
    FakeWindow shell;
    ViewerState s("viewer.cfg");
    shell.installIn(s);
    QFile blocker(file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a directory would be
    blocker.close();
    const QString target = file("blocker/project.qvp");

    EXPECT_FALSE(s.Save(target, true, false, false));
    EXPECT_TRUE(s.lastSaveError().contains(target)) << s.lastSaveError().toStdString();
    EXPECT_FALSE(shell.notifier.hasStatus("Project saved", mlInfo));
    ASSERT_FALSE(shell.notifier.statuses.isEmpty());
    EXPECT_EQ(shell.notifier.statuses.last().level, mlError);
    EXPECT_TRUE(shell.notifier.statuses.last().text.contains(target));
}

TEST_F(ViewerStateTest, FailedSaveLeavesTheExistingFileIntact)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    QDir(tmp.path()).mkdir("ro");
    const QString path = file("ro/site.qvp");
    writeIni(path, {{"cameraAngle", 1}});
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    QFile::setPermissions(file("ro"), QFile::ReadOwner | QFile::ExeOwner);

    ViewerState s("viewer.cfg");
    EXPECT_FALSE(s.Save(path, false, false, false));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    QFile::setPermissions(file("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ViewerStateTest, ProjectNameOfConfigurationAndProject)
{
    ViewerState s("viewer.cfg");
    EXPECT_EQ(s.getProjectName(), "NewProject");
    s.config_file = "/home/u/.local/share/Vexal Viewer/viewer.cfg";
    EXPECT_EQ(s.getProjectName(), "NewProject");
    s.config_file = "D:/work/site.qvp";
    EXPECT_EQ(s.getProjectName(), "D:/work/site.qvp");
}

TEST_F(ViewerStateTest, UserHomeCopiesMissingDefaultsOnceAndNeverOverwrites)
{
    QDir(tmp.path()).mkdir("app");
    writeIni(file("app/viewer.cfg"), {{"cameraAngle", 1}});
    writeIni(file("app/VexalViewer.ini"), {{"x", 1}});
    QFile cls(file("app/classcolors.cls"));
    ASSERT_TRUE(cls.open(QIODevice::WriteOnly));
    cls.write("ground 2 0 255 0 V 0\n");
    cls.close();

    ViewerState s("viewer.cfg");
    s.setApplicationDirPath(file("app"));
    const QString home = file("home");
    s.setUserHomeDirPath(home);
    EXPECT_EQ(s.getUserHomeDirPath(), home);
    EXPECT_EQ(s.getUserHomeConfDirPath(), home + "/config/");
    EXPECT_EQ(s.logFileName, home + "/VexalViewer.log");
    EXPECT_TRUE(QFile::exists(home + "/viewer.cfg"));
    EXPECT_TRUE(QFile::exists(home + "/VexalViewer.ini"));
    EXPECT_TRUE(QFile::exists(home + "/config/classcolors.cls"));

    writeIni(home + "/viewer.cfg", {{"cameraAngle", 99}}); // the user's edit
    s.setUserHomeDirPath(home);
    EXPECT_EQ(QSettings(home + "/viewer.cfg", QSettings::IniFormat).value("cameraAngle").toInt(), 99);
}

TEST_F(ViewerStateTest, UncreatableCacheRootIsReportedOnceTheWindowExists)
{
    QStandardPaths::setTestModeEnabled(false);
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    QFile blocker(file("not-a-dir"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(file("not-a-dir")));

    ViewerState s("viewer.cfg");
    EXPECT_TRUE(s.pendingMessages().isEmpty()) << "a new state touches no folder";
    s.prepareCacheRoot();

    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
    QStandardPaths::setTestModeEnabled(true);

    ASSERT_EQ(s.pendingMessages().size(), 1); // no window yet: kept
    EXPECT_EQ(s.pendingMessages().first().kind, MessageKind::Critical);
    EXPECT_EQ(s.pendingMessages().first().title, "Critical error");
    EXPECT_EQ(s.pendingMessages().first().text,
              "Unable to create point cloud cache directory!\n" + s.app_cache_dir);
    FakeWindow shell;
    shell.installIn(s); // the notifier is told at once
    EXPECT_EQ(shell.notifier.messageTexts(), QStringList{"Critical error|Unable to create point cloud cache "
                                                         "directory!\n" + s.app_cache_dir});
    EXPECT_TRUE(s.pendingMessages().isEmpty());
}

TEST_F(ViewerStateTest, OldTemporaryCacheOfOursIsRemovedWhenTheCacheRootIsPrepared)
{
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    QDir(tmp.path()).mkpath("Vexal ViewerCache/sub");
    QFile f(file("Vexal ViewerCache/sub/x.cache"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ViewerState s("viewer.cfg");
    EXPECT_TRUE(QDir(file("Vexal ViewerCache")).exists()) << "not at construction";
    s.prepareCacheRoot();
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    EXPECT_FALSE(QDir(file("Vexal ViewerCache")).exists());
}

TEST_F(ViewerStateTest, StandaloneProjectWithoutSchemeFileKeepsItEmpty)
{
    writeIni(file("p/site.qvp"), {{"standaloneConfiguration", true}});
    ViewerState s("viewer.cfg");
    s.Load(file("p/site.qvp"));
    EXPECT_TRUE(s.standaloneConfiguration);
    EXPECT_TRUE(s.config.colorSchemeFile.isEmpty());
    EXPECT_TRUE(QDir(file("p/config")).exists());
}

TEST(GlobalState, IsBuiltBeforeMainWithTheConfigurationName)
{
    EXPECT_EQ(appstate.config_file, "viewer.cfg");
    EXPECT_EQ(appstate.getProjectName(), "NewProject");
    EXPECT_EQ(appstate.pointNoiseCounter, 100);
    EXPECT_TRUE(appstate.pendingMessages().isEmpty());
}

TEST_F(ViewerStateTest, StartUpLoadsTheUsersConfigurationAndDefaultsTheSchemeFile)
{
    const QString home = file("home");
    ViewerState fresh("viewer.cfg");
    fresh.setUserHomeDirPath(home);
    fresh.loadUserConfiguration(); // no file yet: defaults stay
    EXPECT_EQ(fresh.config_file, home + "/viewer.cfg");
    EXPECT_EQ(fresh.pointNoiseCounter, 100);
    EXPECT_EQ(fresh.config.colorSchemeFile, home + "/config//classcolors.cls");

    writeIni(home + "/viewer.cfg", {{"Camera/cameraAngle", 33}, {"Display/SchemeFile", "/s/my.cls"}});
    ViewerState s("viewer.cfg");
    s.setUserHomeDirPath(home);
    s.loadUserConfiguration();
    EXPECT_EQ(s.cameraAngle, 33);
    EXPECT_EQ(s.config.colorSchemeFile, "/s/my.cls");
    EXPECT_EQ(s.pointNoiseCounter, 500); // read from a file without the key
}

TEST_F(ViewerStateTest, WhatIsSaidBeforeTheWindowWaitsAndDataPartsNeedThePanelAndViews)
{
    ViewerState s("viewer.cfg");
    QFile blocker(file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a directory would be
    blocker.close();
    EXPECT_FALSE(s.Save(file("blocker/viewer.cfg"), false, false, false));
    ASSERT_FALSE(s.lastSaveError().isEmpty());
    EXPECT_TRUE(s.pendingMessages().isEmpty()) << "a status line is not a box";
    FakeWindow window;
    s.setNotifier(&window.notifier);
    EXPECT_TRUE(window.notifier.hasStatus(s.lastSaveError(), mlError)) << "said when the notifier came";
    ASSERT_TRUE(s.Save(file("viewer.cfg"), false, false, false));
    EXPECT_FALSE(window.notifier.hasStatus("Project saved", mlInfo)) << "the program's own settings are no project";

    for (const bool withPanel : {false, true}) {
        s.setProjectLoadTarget(withPanel ? &window.panel : nullptr);
        s.setViewManager(withPanel ? nullptr : &window.views);
        const char* missing = withPanel ? "ViewerState::setViewManager" : "ViewerState::setProjectLoadTarget";
        EXPECT_THROW(
            {
                try {
                    s.Load(file("viewer.cfg"), true);
                } catch (const std::logic_error& e) {
                    EXPECT_TRUE(QString(e.what()).contains(missing)) << e.what();
                    throw;
                }
            },
            std::logic_error);
    }
    s.setProjectLoadTarget(nullptr);
    EXPECT_THROW(s.Save(file("p.qvp"), true, false, false), std::logic_error);
    EXPECT_TRUE(window.panel.calls.isEmpty());
}
