#include "Common/CrsDefinition.h"

#include <QRegularExpression>
#include <QStringList>

namespace CrsDefinition {

namespace {

// One name of a list (an init file with its ":code", one grid of a "," list, optional when it
// starts with "@"), without the quotes of the text around it.
QString bareName(QString name)
{
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('"')) || name.startsWith(QLatin1Char('\'')) || name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('"')) || name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name;
}

// Whether PROJ looks for `name` outside its own directories: it opens a name with a "/" (or
// one starting "./", "../" or "~/") where it points, an address through its network, and
// looks for a plain name in its data directories only. A backslash is an escape in JSON and
// a separator elsewhere: either way not a plain name.
bool leavesDataDirectories(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('~'))
           || name.startsWith(QLatin1Char('.'));
}

QString firstLeaving(const QString& list)
{
    for (const QString& entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString name = bareName(entry); leavesDataDirectories(name))
            return name;
    return {};
}

} // namespace

QString namedFile(const QString& definition)
{
    // PROJ-string keys whose values PROJ opens ("init", "nadgrids", "geoidgrids", "grids",
    // "xy_grids", "z_grids", "file", "model"), with or without their "+", also inside a
    // pipeline or a WKT's PROJ4 extension; PROJ takes spaces around the "=" too.
    static const QRegularExpression keys(
        QStringLiteral(R"re((?:^|[\s+"',\[])[A-Za-z_]*(?:init|grids|file|model)\s*=\s*([^\s\[\]]*))re"),
        QRegularExpression::CaseInsensitiveOption);
    // WKT 2's grid of a transformation, WKT 1's grid extension, PROJJSON's string parameter
    // values (every such value is a file: the others are numbers).
    static const QRegularExpression quoted(
        QStringLiteral(R"re(PARAMETERFILE\s*[\[(]\s*"(?:[^"]|"")*"\s*,\s*"((?:[^"]|"")*)")re"
                       R"re(|PROJ4_GRIDS"\s*,\s*"((?:[^"]|"")*)")re"
                       R"re(|"value"\s*:\s*"((?:[^"\\]|\\.)*)")re"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* pattern : {&keys, &quoted}) {
        for (auto it = pattern->globalMatch(definition); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            for (int group = 1; group <= pattern->captureCount(); ++group)
                if (const QString file = firstLeaving(match.captured(group)); !file.isEmpty())
                    return file;
        }
    }
    return {};
}

QString refusal(const QString& definition, const QString& source)
{
    const QString file = namedFile(definition);
    if (file.isEmpty())
        return {};
    return QStringLiteral("%1: its coordinate system names \"%2\", which is not opened: a coordinate system "
                          "read from a file may name PROJ's own data only")
        .arg(source, file);
}

} // namespace CrsDefinition
