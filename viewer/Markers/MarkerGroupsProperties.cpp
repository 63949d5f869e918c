#include "Markers/MarkerGroupsProperties.h"

#include "Common/FileReplace.h"
#include "Common/INotifier.h"
#include "Common/PathCodec.h"
#include "Common/StartupFile.h"
#include "fileio/NumberText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

#include <algorithm>
#include <optional>

namespace {

const QString kDefault = QStringLiteral("Default");

// Older files, and ours while every name fits, are Windows-1250. A name the code page lacks
// (ñ, ø, Cyrillic, CJK) makes us write the whole file as UTF-8 behind this mark, so that no
// name is ever stored as "?".
const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// A group is a line of some tens of bytes: a larger file is no groups file.
constexpr qint64 kMaxGroupsFileBytes = 4 * 1024 * 1024;

MarkerGroup unknownGroup()
{
    return MarkerGroup{QString(), QColor(), 1, true};
}

} // namespace

MarkerGroupsProperties::MarkerGroupsProperties(const QString& userHomeDir, INotifier& notifier)
    : m_notifier(notifier)
{
    const QString dir = userHomeDir + QStringLiteral("/Layouts/MarkerGroups");
    QDir().mkpath(dir);
    m_pathToFile = dir + QStringLiteral("/groups.dat");
    loadGroupsFromFile();
}

void MarkerGroupsProperties::setGroupAdded(GroupAdded announce)
{
    m_groupAdded = std::move(announce);
    if (m_groupAdded)
        for (const MarkerGroup& g : markerGroups)
            m_groupAdded(g.name);
}

QStringList MarkerGroupsProperties::getMarkerGroupsNames() const
{
    QStringList names;
    for (const MarkerGroup& g : markerGroups)
        names << g.name;
    return names;
}

MarkerGroup MarkerGroupsProperties::getMarkerGroup(const QString& name)
{
    if (name.isEmpty())
        addMarkerGroup(QString());
    return findMarkerGroup(name);
}

MarkerGroup MarkerGroupsProperties::findMarkerGroup(const QString& name) const
{
    const QString wanted = name.isEmpty() ? kDefault : name;
    for (const MarkerGroup& g : markerGroups)
        if (g.name == wanted)
            return g;
    return unknownGroup();
}

bool MarkerGroupsProperties::getMarkerGroupExists(const QString& groupName) const
{
    for (const MarkerGroup& g : markerGroups)
        if (g.name == groupName)
            return true;
    return false;
}

bool MarkerGroupsProperties::addMarkerGroup(const QString& name, const QColor& color, int size, bool label)
{
    const QString clean = name.isEmpty() ? kDefault : cleanName(name);
    if (getMarkerGroupExists(clean))
        return false;
    markerGroups << MarkerGroup{clean, color, size, label};
    // Reading back what was written keeps the list equal to the file; a file that could
    // not be written keeps the list as the user sees it.
    if (overwriteGroupsInFile())
        loadGroupsFromFile();
    if (m_groupAdded)
        m_groupAdded(clean);
    return true;
}

bool MarkerGroupsProperties::removeMarkerGroup(const QString& name)
{
    for (int i = 0; i < markerGroups.size(); ++i) {
        if (markerGroups[i].name == name) {
            markerGroups.removeAt(i);
            if (overwriteGroupsInFile())
                loadGroupsFromFile();
            return true;
        }
    }
    return false;
}

void MarkerGroupsProperties::setMarkerGroupColor(const QString& groupName, const QColor& color)
{
    if (!getMarkerGroupExists(groupName))
        return;
    for (MarkerGroup& g : markerGroups)
        if (g.name == groupName)
            g.lineColor = color;
    overwriteGroupsInFile();
}

void MarkerGroupsProperties::setMarkerGroupLabelsOn(const QString& groupName, bool show)
{
    if (!getMarkerGroupExists(groupName))
        return;
    for (MarkerGroup& g : markerGroups)
        if (g.name == groupName)
            g.labelsOn = show;
    overwriteGroupsInFile();
}

QString MarkerGroupsProperties::oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char('_');
    return line;
}

QByteArray MarkerGroupsProperties::utf8Mark()
{
    return kUtf8Mark;
}

QString MarkerGroupsProperties::colorToString(const QColor& color)
{
    return QStringLiteral("%1;%2;%3;%4").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

int MarkerGroupsProperties::lineWidthOf(const QString& text)
{
    const auto width = NumberText::wholeNumber(text.toStdString(), 1, kMaxLineWidth);
    return width ? int(*width) : 1;
}

QColor MarkerGroupsProperties::stringToColor(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() < 4)
        return QColor();
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const auto part = NumberText::wholeNumber(parts[i].toStdString(), 0, 255);
        if (!part)
            return QColor();
        v[i] = int(*part);
    }
    return QColor(v[0], v[1], v[2], v[3]);
}

QString MarkerGroupsProperties::cleanName(const QString& name, bool* changed)
{
    QString clean = oneLine(name);
    clean.replace(QLatin1Char('|'), QLatin1Char('_'));
    // An invisible byte-order mark inside a name would be taken for the file's own mark when
    // the name begins the file.
    clean.remove(QChar(0xFEFF));
    if (changed)
        *changed = clean != name;
    return clean;
}

void MarkerGroupsProperties::loadGroupsFromFile()
{
    markerGroups.clear();
    QString said;
    std::optional<QByteArray> read = StartupFile::readOrSetAside(m_pathToFile, kMaxGroupsFileBytes, &said);
    if (!said.isEmpty())
        m_notifier.showStatus(said, mlWarning);
    if (!read)
        return;
    QByteArray bytes = std::move(*read);
    const bool utf8 = bytes.startsWith(kUtf8Mark);
    if (utf8)
        bytes.remove(0, kUtf8Mark.size());
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Lines of fewer than four fields come only from other hands: the missing fields
        // take the defaults.
        const QStringList parts =
            (utf8 ? QString::fromUtf8(line) : PathCodec::fromCp1250(line)).split(QLatin1Char('|'));
        MarkerGroup g;
        // A lone carriage return inside a line, from other hands, is no line break here: it
        // goes as the writer would never have let it through.
        g.name = cleanName(parts.value(0));
        g.lineColor = parts.size() > 1 ? stringToColor(parts[1]) : QColor(255, 0, 0);
        g.lineWidth = parts.size() > 2 ? lineWidthOf(parts[2]) : 1;
        g.labelsOn = parts.size() <= 3 || parts[3].trimmed() != QLatin1String("0");  // the writer's "0" or "1"
        markerGroups << g;
    }
}

bool MarkerGroupsProperties::overwriteGroupsInFile()
{
    // A first name whose Windows-1250 bytes are those of the UTF-8 mark ("ď»ż...") would be
    // read back as a UTF-8 file: such a file is written as UTF-8 too.
    const bool utf8 = std::any_of(markerGroups.cbegin(), markerGroups.cend(),
                                  [](const MarkerGroup& g) { return !PathCodec::canEncodeCp1250(g.name); })
                      || (!markerGroups.isEmpty() && PathCodec::toCp1250(markerGroups.first().name).startsWith(kUtf8Mark));
    QByteArray bytes = utf8 ? kUtf8Mark : QByteArray();
    for (const MarkerGroup& g : markerGroups) {
        bytes += utf8 ? g.name.toUtf8() : PathCodec::toCp1250(g.name);
        bytes += '|' + colorToString(g.lineColor).toLatin1() + '|' + QByteArray::number(g.lineWidth) + '|'
            + (g.labelsOn ? '1' : '0') + "\r\n";
    }
    QString why;
    if (FileReplace::writeBytes(m_pathToFile, bytes, &why))
        return true;
    qDebug() << "Cant write MarkerGroups\\groups.dat";
    m_notifier.showStatus(QCoreApplication::translate("MarkerGroupsProperties",
                                                      "The marker groups could not be saved to %1: %2")
                              .arg(QDir::toNativeSeparators(m_pathToFile), why),
                          mlWarning);
    return false;
}
