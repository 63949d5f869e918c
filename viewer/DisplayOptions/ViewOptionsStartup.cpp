/*
 * Turns a loaded display configuration into values the view options can show, then loads the three
 * colour palettes it names. The work runs in two stages: normalise replaces unknown names and
 * clamps numbers, and the readers then parse the scheme files, whose elevation and intensity paths
 * come from the normalised names. Each reader builds its palette locally, stores it in the
 * configuration, and copies it into the shared settings tables under their write lock. Problems go
 * to the notifier and do not stop the remaining readers.
 */
#include "DisplayOptions/ViewOptionsStartup.h"

#include "Common/INotifier.h"
#include "Common/StartupFile.h"
#include "Settings/DisplayConfig.h"
#include "SettingsManager/ColorSchemeFile.h"
#include "SettingsManager/DisplaySettings.h"
#include "fileio/NumberText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QWriteLocker>

#include <algorithm>
#include <cmath>

namespace ViewOptionsStartup {

namespace {

QString tr(const char* text)
{
    // These are free functions without a class tr(), so the context is given by hand; translations
    // are looked up under "ViewOptionsDialog".
    return QCoreApplication::translate("ViewOptionsDialog", text);
}

// A scheme file start-up cannot use (a pipe or a device in its place, or a file larger than
// a palette) is set aside and said; true when it was.
bool setAsideUnusable(const QString& path, StartupFile::Outcome outcome, const QString& problem, INotifier& notifier)
{
    // A missing file is not set aside: there is nothing to move, and each reader has its own
    // message for it.
    if (outcome == StartupFile::Outcome::Read || outcome == StartupFile::Outcome::Missing)
        return false;
    notifier.showMessage(MessageKind::Warning, tr("Configuration error"), StartupFile::setAside(path, problem));
    return true;
}

// A spin box's value: rounded to its decimals, then kept within its range.
double spinValue(double v, double lo, double hi, int decimals)
{
    // With 3 decimals, 12.3456 becomes 12345.6, rounds to 12346 and gives 12.346. Rounding comes
    // before clamping, so 0.0004 rounds to 0 and is then lifted to a lower limit of 0.001.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(v * scale) / scale;
    // NaN would pass through std::clamp unchanged, since its comparisons are all false, so any
    // value that is not finite becomes the lower limit.
    return std::isfinite(rounded) ? std::clamp(rounded, lo, hi) : lo;
}

} // namespace

int pick(const QStringList& items, const QString& name)
{
    // indexOf gives -1 for an unknown name, which max turns into 0. The match is case-sensitive:
    // "rainbow" is not found among the elevation schemes and yields "Land/Topo".
    return std::max(0, int(items.indexOf(name)));
}

void readClassScheme(DisplayConfig& config, Settings::DisplaySettings& settings, const QString& path,
                     INotifier& notifier)
{
    // Starts empty and replaces the old palette even when nothing could be read, so a failed read
    // leaves no classes from an earlier scheme.
    classificationColorEntries table;
    const StartupFile::Content content = StartupFile::read(path, ColorSchemeFile::kMaxSchemeFileBytes);
    const bool setAside = setAsideUnusable(path, content.outcome, content.problem, notifier);
    if (content.outcome == StartupFile::Outcome::Read) {
        QTextStream in(content.bytes);
        QString line;
        bool ignored = false;
        QStringList refused;
        while (in.readLineInto(&line)) {
            colorEntry entry;
            if (!ColorSchemeFile::parseLine(line, entry, ignored))
                continue;
            // The class number is the index field: a class scheme may skip numbers. A line
            // whose class is none the file can hold (0 to 255) is no class of the table.
            const QString field = line.split(QLatin1Char(' ')).at(1);
            const auto classNo = NumberText::wholeNumber(field.toStdString(), 0, 255);
            // A refused field is remembered rather than reported at once, so one status message
            // can count and list them all.
            if (!classNo) {
                refused << field;
                continue;
            }
            const rgba8& c = entry.getColor();
            // The table takes an rgb8, so the entry's alpha is dropped, and each class starts out
            // visible.
            table.Add(classificationColorEntry(entry.getName(), int(*classNo), rgb8(c.getR(), c.getG(), c.getB()), true));
        }
        if (!refused.isEmpty())
            notifier.showStatus(QCoreApplication::translate("ViewOptionsStartup",
                                                            "%1: %n line(s) left out, their class is no number from 0 "
                                                            "to 255 (%2).",
                                                            nullptr, int(refused.size()))
                                    .arg(path, refused.join(QStringLiteral(", "))),
                                mlWarning);
    }
    config.classColors = table;
    {
        // The block ends the write lock before the notifier can be called below. Only the settings
        // table is guarded by it; the configuration's copy is written outside.
        QWriteLocker write(&settings.tablesLock());
        settings.getClassColorEntries() = table;
    }
    // A file that was set aside has already been reported, so the empty table is not reported a
    // second time.
    if (table.size() == 0 && !setAside)
        notifier.showMessage(MessageKind::Information, tr("Error..."),
                             tr("Unable to load Class colors from %1").arg(path));
}

void readElevationScheme(DisplayConfig& config, Settings::DisplaySettings& settings, const QString& path,
                         INotifier& notifier)
{
    const ColorSchemeFile::ReadResult read = ColorSchemeFile::read(path);
    // Returning here, before either palette is assigned, is what keeps the previous elevation
    // colours. A set-aside file has had its own message, so the error is shown just for the other
    // failures, such as a missing file.
    if (!read.opened) {
        if (!setAsideUnusable(path, read.outcome, read.problem, notifier))
            notifier.showMessage(MessageKind::Error, tr("Configuration error"), tr("Unable to open file:\n") + path);
        return;
    }
    colorEntries entries;
    for (const colorEntry& e : read.entries.data())
        entries.Add(colorEntry(e.getName(), e.getColor(), e.getVisible()));
    config.histoColors = entries;
    {
        QWriteLocker write(&settings.tablesLock());
        settings.getHistoEntries() = entries;
    }
    if (entries.size() == 0)
        notifier.showMessage(MessageKind::Information, tr("Error..."),
                             tr("Unable to load Elevation colors from %1").arg(path));
}

void readIntensityScheme(DisplayConfig& config, Settings::DisplaySettings& settings, const QString& path,
                         INotifier& notifier)
{
    const ColorSchemeFile::ReadResult read = ColorSchemeFile::read(path);
    // Unlike the elevation reader there is no early return: the palette is replaced by whatever
    // entries came back, even none.
    const bool setAside = setAsideUnusable(path, read.outcome, read.problem, notifier);
    colorEntries entries;
    for (const colorEntry& e : read.entries.data())
        entries.Add(colorEntry(e.getName(), e.getColor(), e.getVisible()));
    config.intenColors = entries;
    {
        QWriteLocker write(&settings.tablesLock());
        settings.getIntensitEntries() = entries;
    }
    if (entries.size() == 0 && !setAside)
        notifier.showMessage(MessageKind::Information, tr("Error..."),
                             tr("Unable to load intensity colors from %1").arg(path));
}

QStringList displayModes()
{
    // The order matters: normalise uses a name's position here as the index into its kModes array
    // and to work out the scheme tab.
    return {QStringLiteral("RGB"), QStringLiteral("Elevation"), QStringLiteral("Intensity"),
            QStringLiteral("Classification")};
}

QStringList elevationSchemes()
{
    return {QStringLiteral("Land/Topo"), QStringLiteral("Mountain/Sea"), QStringLiteral("Rainbow")};
}

QStringList intensitySchemes()
{
    return {QStringLiteral("Grayscale"), QStringLiteral("Rainbow")};
}

QString schemeFile(const QString& confDir, const QString& schemeName)
{
    QString name = schemeName.toLower();
    // Without this the slash would act as a folder separator, and "Mountain/Sea" would be sought
    // as sea.cls in a folder "mountain" instead of as mountain_sea.cls.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(confDir).filePath(name + QStringLiteral(".cls"));
}

QString classSchemeFile(const QString& confDir, const QString& fileName)
{
    // QFileInfo gives "." as the path of a plain name, so "a.cls" and "./a.cls" both end up in
    // confDir, while "schemes/a.cls" is returned unchanged.
    const QString folder = QFileInfo(fileName).path();
    const bool bare = !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'));
    return bare || folder == QLatin1String(".") ? QDir(confDir).filePath(QFileInfo(fileName).fileName())
                                                : fileName;
}

void normalise(DisplayConfig& c)
{
    const QStringList modes = displayModes();
    c.displayMode = modes.at(pick(modes, c.displayMode));
    // Must stay parallel to displayModes(): entry 0 is RGB, 1 elevation, 2 intensity and 3
    // classification.
    static const DisplayMode kModes[] = {dmRGB, dmHipsometric, dmIntensity, dmClassification};
    const int mode = int(modes.indexOf(c.displayMode));
    c.eDisplayMode = kModes[mode];
    // RGB has no scheme tab, so the other modes sit one lower: "Intensity" is mode 2 and opens tab
    // 1. In RGB mode the stored tab is kept if it is 0 to 2.
    if (mode > 0)
        c.activeSchemaTab = mode - 1;
    else if (c.activeSchemaTab < 0 || c.activeSchemaTab > 2)
        c.activeSchemaTab = 0;

    // Starts and ranges are settled before the schemas below are built from them. A range is at
    // least 0.001, so it is never zero or negative.
    c.activeElevationStart = spinValue(c.activeElevationStart, -10000000.0, 10000000.0, 3);
    c.activeElevationRange = spinValue(c.activeElevationRange, 0.001, 10000000.0, 3);
    c.activeIntensityStart = spinValue(c.activeIntensityStart, -10000000.0, 10000000.0, 3);
    c.activeIntensityRange = spinValue(c.activeIntensityRange, 0.001, 10000000.0, 3);
    c.activeElevationSchemaID = pick(elevationSchemes(), c.activeElevationSchema.getName());
    // Rebuilt from the picked name, so that the ID, the name, the start and the range agree with
    // each other.
    c.activeElevationSchema = elevationColorSchema(elevationSchemes().at(c.activeElevationSchemaID),
                                                   c.activeElevationStart, c.activeElevationRange);
    c.activeIntensitySchemaID = pick(intensitySchemes(), c.activeIntensitySchema.getName());
    c.activeIntensitySchema = intensityColorSchema(intensitySchemes().at(c.activeIntensitySchemaID),
                                                   c.activeIntensityStart, c.activeIntensityRange);

    c.suwakValue = std::clamp(c.suwakValue, 0, 99);
    c.cloudBrightness = std::clamp(c.cloudBrightness, 0, 100);
    // Any mode other than automatic counts as fixed size.
    if (c.pointSizeMode != cpAutoSize)
        c.pointSizeMode = cpFixedSize;
    c.applyPtSizeToCrossProfile = c.applyPtSizeToCrossProfile != 0 ? 1 : 0;
    // A mode the combo box does not list selects no item, which reads back as -1.
    if (c.footprintMode != fpdPixelsSize && c.footprintMode != fpdMetersSize)
        c.footprintMode = FootPrintDisplayMode(-1);
    if (c.markerDisplayMode != mrkdPixelsSize && c.markerDisplayMode != mrkdMetersSize)
        c.markerDisplayMode = MarkerDisplayMode(-1);
    c.footprintPixels = std::clamp(c.footprintPixels, 1, 250);
    c.markerPixels = std::clamp(c.markerPixels, 1, 250);
    c.footprintMeters = spinValue(c.footprintMeters, 0.01, 99.99, 2);
    c.markerMeters = spinValue(c.markerMeters, 0.01, 99.99, 2);
}

void run(DisplayConfig& config, Settings::DisplaySettings& settings, const QString& confDir, INotifier& notifier)
{
    // Has to run first: the elevation and intensity file names below are made from the schema
    // names it settles.
    normalise(config);
    // No class scheme named yet: the user's default one.
    const QString classes = config.colorSchemeFile.isEmpty() ? QStringLiteral("classcolors.cls") : config.colorSchemeFile;
    readClassScheme(config, settings, classSchemeFile(confDir, classes), notifier);
    readElevationScheme(config, settings, schemeFile(confDir, config.activeElevationSchema.getName()), notifier);
    readIntensityScheme(config, settings, schemeFile(confDir, config.activeIntensitySchema.getName()), notifier);
}

} // namespace ViewOptionsStartup
