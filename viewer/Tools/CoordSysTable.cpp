#include "Tools/CoordSysTable.h"

#include "Common/LocalPath.h"
#include "fileio/NumberText.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <limits>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("coordSysTable", text);
}

QString joinPath(const QString& dir, const char* file)
{
    QString path = dir;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QLatin1String(file);
}

// Opens a table file for reading as text; the error text names the file.
bool openTable(QFile& file, const char* missingText, const char* unreadableText,
               QString* errorText)
{
    if (!LocalPath::exists(file.fileName())) {
        if (errorText)
            *errorText = tr(missingText).arg(file.fileName());
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (errorText)
            *errorText = tr(unreadableText).arg(file.fileName());
        return false;
    }
    return true;
}

} // namespace

void coordSysTable::setApplicationDirectory(const QString& dir)
{
    m_appDir = dir;
}

bool coordSysTable::LoadProj4(QString* errorText)
{
    // Read afresh, as a directory changed since the last read may give other tables: nothing
    // of the earlier read stays, and the active system is kept by its code where it is listed.
    const int active = GetActiveEPSGCode();
    axisInfo.clear();
    m_firstAxisOrder.clear();
    systems.clear();
    activeCSIndex = -1;
    const bool loaded = LoadAxisFile(errorText) && LoadEpsgFile(errorText);
    if (active != 0)
        SetActiveByEPSG(active);
    return loaded;
}

bool coordSysTable::ParseAxisLine(const QString& line, axisOrientationItem* item)
{
    static const QRegularExpression separators(QStringLiteral("[: ]"));
    const QStringList tokens = line.split(separators, Qt::SkipEmptyParts);
    if (tokens.size() < 2)
        return false;
    item->axisOrder = tokens.first();
    item->epsgCodes.clear();
    // A token that is no code names no system: it is passed over, never taken as EPSG 0.
    for (qsizetype i = 1; i < tokens.size(); ++i)
        if (const auto code = NumberText::wholeNumber(tokens[i].toStdString(), 1, std::numeric_limits<int>::max()))
            item->epsgCodes.append(int(*code));
    return true;
}

bool coordSysTable::LoadAxisFile(QString* errorText)
{
    axisFileName = joinPath(m_appDir, "epsg_axis_orientations");
    QFile file(axisFileName);
    if (!openTable(file, "Unable to find projection information file:\n %1\nCheck installation.",
                   "Unable to open projection information file:\n %1\nCheck installation.",
                   errorText))
        return false;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        axisOrientationItem item;
        if (!ParseAxisLine(line, &item))
            continue;
        for (int code : std::as_const(item.epsgCodes))
            if (!m_firstAxisOrder.contains(code))
                m_firstAxisOrder.insert(code, item.axisOrder);
        axisInfo.append(item);
    }
    return true;
}

bool coordSysTable::ParseSystemLines(const QString& nameLine, const QString& definitionLine,
                                     coordSysItem* item)
{
    if (nameLine.isEmpty() || definitionLine.isEmpty() || !nameLine.startsWith(QLatin1Char('#')))
        return false;
    static const QRegularExpression brackets(QStringLiteral("[<>]"));
    const QStringList pieces = definitionLine.split(brackets, Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return false;
    bool isNumber = false;
    const int code = pieces[0].trimmed().toInt(&isNumber);
    if (!isNumber)
        return false;  // a code that is not a number would pose as "no system" (0)
    QString name = nameLine.mid(1);
    if (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    item->epsgID = code;
    item->name = QString::number(code) + QLatin1String(" : ") + name;
    item->proj4Def = pieces[1];
    return true;
}

bool coordSysTable::LoadEpsgFile(QString* errorText)
{
    fileName = joinPath(m_appDir, "epsg");
    QFile file(fileName);
    if (!openTable(file, "Unable to find projection file:\n %1\nCheck installation.",
                   "Unable to open projection file:\n %1\nCheck installation.", errorText))
        return false;
    QTextStream in(&file);
    QString nameLine;
    QString definitionLine;
    while (in.readLineInto(&nameLine)) {
        if (!nameLine.startsWith(QLatin1Char('#')))
            continue;
        if (!in.readLineInto(&definitionLine))
            break;
        coordSysItem item;
        if (!ParseSystemLines(nameLine, definitionLine, &item))
            continue;
        item.xIsVertical = AxisOrderIsVertical(item.epsgID);
        systems.append(item);
    }
    return true;
}

bool coordSysTable::AxisOrderIsVertical(int epsg) const
{
    const auto it = m_firstAxisOrder.constFind(epsg);
    return it != m_firstAxisOrder.constEnd()
           && (it->startsWith(QLatin1Char('n')) || it->startsWith(QLatin1Char('s')));
}

QString coordSysTable::GetNameByEPSG(int epsg) const
{
    for (const auto& s : systems)
        if (s.epsgID == epsg)
            return s.name;
    return {};
}

QString coordSysTable::GetParamsByEPSG(int epsg) const
{
    for (const auto& s : systems)
        if (s.epsgID == epsg)
            return s.proj4Def;
    return {};
}

int coordSysTable::GetEPSGByName(const QString& name) const
{
    for (const auto& s : systems)
        if (s.name == name)
            return s.epsgID;
    return 0;
}

bool coordSysTable::IsXVertical(int epsg) const
{
    for (const auto& s : systems)
        if (s.epsgID == epsg)
            return s.xIsVertical;
    return false;
}

QString coordSysTable::GetActiveName() const
{
    if (activeCSIndex < 0 || activeCSIndex >= systems.size())
        return QStringLiteral("CS undefined");
    return systems[activeCSIndex].name;
}

QString coordSysTable::GetActiveParams() const
{
    if (activeCSIndex < 0 || activeCSIndex >= systems.size())
        return {};
    return systems[activeCSIndex].proj4Def;
}

int coordSysTable::GetActiveEPSGCode() const
{
    if (activeCSIndex < 0 || activeCSIndex >= systems.size())
        return 0;
    return systems[activeCSIndex].epsgID;
}

QString coordSysTable::GetAt(int i) const
{
    if (i < 0 || i >= systems.size())
        return {};
    return systems[i].name;
}

void coordSysTable::SetActiveByEPSG(int epsg)
{
    for (qsizetype i = 0; i < systems.size(); ++i)
        if (systems[i].epsgID == epsg)
            activeCSIndex = static_cast<int>(i);
}

void coordSysTable::SetFilter(const QString& filter, bool wholeWords)
{
    const QString upper = filter.toUpper();
    if (upper.isEmpty()) {
        for (auto& s : systems)
            s.visible = true;
        return;
    }
    const QStringList words = upper.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    for (auto& s : systems) {
        const QString name = s.name.toUpper();
        const QStringList nameWords =
            wholeWords ? name.split(QLatin1Char(' '), Qt::KeepEmptyParts) : QStringList();
        bool visible = true;
        for (const QString& word : words) {
            visible = wholeWords ? nameWords.contains(word) : name.contains(word);
            if (!visible)
                break;
        }
        s.visible = visible;
    }
}

QString coordSysTable::GetFirstVisible()
{
    indexInternal = 0;
    for (qsizetype i = 0; i < systems.size(); ++i) {
        if (systems[i].visible) {
            indexInternal = static_cast<unsigned>(i);
            return systems[i].name;
        }
    }
    indexInternal = static_cast<unsigned>(systems.size());
    return {};
}

QString coordSysTable::GetNextVisible()
{
    for (qsizetype i = qsizetype(indexInternal) + 1; i < systems.size(); ++i) {
        if (systems[i].visible) {
            indexInternal = static_cast<unsigned>(i);
            return systems[i].name;
        }
    }
    indexInternal = static_cast<unsigned>(systems.size());
    return {};
}
