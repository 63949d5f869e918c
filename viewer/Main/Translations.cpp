/*
 * Turns a locale into translation file names, loads them into translators the caller owns, and
 * lists the languages found in a directory. Both loaders take the locale and directory as given,
 * so chooseLocale and directory come first.
 */
#include "Main/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace Translations {

namespace {
// The text each translation file translates into the name of its language.
const char* const kLanguageName = QT_TRANSLATE_NOOP("MainWindow", "English");
} // namespace

QString directory(const QString& applicationDir)
{
    return applicationDir + QStringLiteral("/translations");
}

QString chooseLocale(const QString& usedLocale)
{
    return usedLocale.isEmpty() ? QLocale::system().name() : usedLocale;
}

bool loadProgram(QTranslator& translator, const QString& locale, const QString& dir)
{
    // With "pl_PL" this asks for "VexalViewer_pl_PL". Because QTranslator falls back to shorter
    // names, true does not prove that the exact locale was found.
    return translator.load(QStringLiteral("%1_%2").arg(QLatin1String(kProgramName), locale), dir);
}

bool loadQt(QTranslator& translator, const QString& locale, const QString& dir)
{
    // QTranslator shortens "qt_pl_PL" to "qt_pl" by itself; a two-letter locale gives
    // "qt_pl" directly.
    return translator.load(QStringLiteral("qt_%1").arg(locale), dir);
}

QList<Language> available(const QString& dir)
{
    QList<Language> languages;
    const QStringList files =
        QDir(dir).entryList({QStringLiteral("%1_*.qm").arg(QLatin1String(kProgramName))}, QDir::Files,
                            QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        Language language;
        // "VexalViewer_pl_PL.qm" is cut after its first "_" to "pl_PL.qm", then loses the three
        // characters ".qm", leaving "pl_PL".
        language.locale = file.mid(file.indexOf(u'_') + 1);
        language.locale.chop(3);
        QTranslator translator;
        if (translator.load(file, dir))
            language.name = translator.translate("MainWindow", kLanguageName);
        // Also reached when the file failed to load: it stays in the list under the fallback name.
        if (language.name.isEmpty())
            language.name = QLatin1String(kLanguageName);
        languages << language;
    }
    return languages;
}

} // namespace Translations
