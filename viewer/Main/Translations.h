#pragma once
// The interface languages: the program's translation files "VexalViewer_<locale>.qm" and
// Qt's own "qt_<language>.qm" in the "translations" directory of the program, chosen by
// the locale at start-up, and the list of languages the "Language" menu offers. Each of
// the program's files names its own language: its translation of "English" in the
// context "MainWindow". GUI thread only.
#include <QList>
#include <QString>

class QTranslator;

namespace Translations {

inline constexpr const char* kProgramName = "VexalViewer";

// The "translations" directory of the program.
QString directory(const QString& applicationDir);

// The locale of the interface: the one the configuration keeps, else the system's
// (such as "pl_PL").
QString chooseLocale(const QString& usedLocale);

// Loads the program's translation of the locale into `translator`, trying the name with
// and without ".qm", then shortened at its last "_" or "." down to the bare program name
// (VexalViewer_pl_PL, VexalViewer_pl, VexalViewer). False when none loads.
bool loadProgram(QTranslator& translator, const QString& locale, const QString& dir);
// Qt's own texts: "qt_<locale>" with the same shortening (qt_pl_PL, qt_pl).
bool loadQt(QTranslator& translator, const QString& locale, const QString& dir);

struct Language {
    QString locale;  // the file name between the first "_" and ".qm"
    QString name;    // as the file names it, "English" when it does not
};
// The program's translation files of `dir`, sorted by file name without regard to case.
QList<Language> available(const QString& dir);

} // namespace Translations
