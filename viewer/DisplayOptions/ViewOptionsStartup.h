#pragma once
// The start-up pass of the view options, run while the main window is built and before
// any view exists: brings the display configuration's view values within what the view
// options accept (display mode, scheme names, ranges, sizes and their modes) and reads the
// class, elevation and intensity colour schemes it names into the display configuration
// and the display settings' tables, from which the views colour their points. GUI thread
// only.
#include <QString>
#include <QStringList>

class DisplayConfig;
class INotifier;
namespace Settings {
class DisplaySettings;
}

namespace ViewOptionsStartup {

// The display modes the view options know, in their order; any other becomes "RGB".
QStringList displayModes();
// The elevation and intensity schemes, in their order; an unknown name becomes the first.
QStringList elevationSchemes();
QStringList intensitySchemes();

// The position of `name` among `items`; 0 (the first) for a name they do not hold.
int pick(const QStringList& items, const QString& name);

// The file of an elevation or intensity scheme in the configuration folder `confDir`: the
// name lower-cased, "/" as "_", with ".cls" ("Land/Topo" is land_topo.cls). The same rule
// for both kinds, so that a scheme is one file on every file system.
QString schemeFile(const QString& confDir, const QString& schemeName);
// A class scheme named without a folder (or in ".") lies in `confDir`; run reads
// "classcolors.cls" there when the configuration names none.
QString classSchemeFile(const QString& confDir, const QString& fileName);

// Brings `config` within the view options' values (see the header comment); reads nothing.
void normalise(DisplayConfig& config);

// The three schemes' readers; each replaces the palette of its kind in `config` and
// `settings`. A class scheme takes each entry's class number from its index field (a class
// scheme may skip numbers; a line whose class is no number from 0 to 255 is left out and said).
// A class or intensity scheme without entries, and an elevation
// scheme that cannot be opened, are told to `notifier` naming the file; an elevation scheme
// that cannot be opened keeps the entries held before.
void readClassScheme(DisplayConfig& config, Settings::DisplaySettings& settings, const QString& path,
                     INotifier& notifier);
void readElevationScheme(DisplayConfig& config, Settings::DisplaySettings& settings, const QString& path,
                         INotifier& notifier);
void readIntensityScheme(DisplayConfig& config, Settings::DisplaySettings& settings, const QString& path,
                         INotifier& notifier);

// normalise, then the three schemes read into `config` and `settings`. A class or intensity
// scheme without entries, and an elevation scheme that cannot be opened, are told to
// `notifier` naming the file; an elevation scheme that cannot be opened keeps the entries
// held before.
void run(DisplayConfig& config, Settings::DisplaySettings& settings, const QString& confDir,
         INotifier& notifier);

} // namespace ViewOptionsStartup
