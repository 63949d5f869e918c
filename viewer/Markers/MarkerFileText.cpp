// The markers' two text formats of our own: the marker text format (read and written) and
// the XYZ vertex list (written only). Lines end with CR LF, names are Windows-1250 (UTF-8
// behind the UTF-8 mark when a name needs it), coordinates are global with three decimals
// ("%.3lf"). Files are written whole into a temporary beside the target and renamed over it.
#include "Markers/Marker.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkersList.h"

#include "Common/FileReplace.h"
#include "Common/INotifier.h"
#include "Common/PathCodec.h"
#include "Common/RegularFile.h"
#include "Common/StringUtils.h"
#include "Markers/IMarkerSink.h"
#include "Tools/CoordsysInfo.h"
#include "fileio/NumberText.h"

#include <QFile>

#include <cmath>
#include <optional>

namespace {

QByteArray number(double v)
{
    return QByteArray::number(v, 'f', 3);
}

QByteArray vertexLine(double x, double y, double z)
{
    return number(x) + ',' + number(y) + ',' + number(z) + "\r\n";
}

double round3(double v)
{
    return StringUtils::RoundDouble(v, 3);
}

void appendLine(QByteArray& out, const QByteArray& line)
{
    out += line;
    out += "\r\n";
}

// The parts of a vertex line, split at any of "= ;,\t\n" with empty parts dropped.
QList<QByteArray> vertexParts(const QByteArray& line)
{
    QList<QByteArray> parts;
    QByteArray part;
    for (char c : line) {
        if (c == '=' || c == ' ' || c == ';' || c == ',' || c == '\t' || c == '\n') {
            if (!part.isEmpty())
                parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.isEmpty())
        parts << part;
    return parts;
}

// The longest line a marker text file holds: a name of a few hundred characters, a vertex of
// three numbers. Longer lines come from files of another kind.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// The keys of a block's head. A line that begins with one of them is never a vertex line.
bool isKeyLine(const QByteArray& line)
{
    static const char* const keys[] = {"DESCRIPTION", "NAME=", "GROUP=", "GROUP_COLOR=", "GROUP_LINES_WIDTH=",
                                       "GROUP_MARKER_NAMES=", "CLOSED=", "PERIMETER=", "ENCLOSED_AREA="};
    for (const char* key : keys)
        if (line.startsWith(key))
            return true;
    return false;
}

// Between a "NAME=" or "GROUP=" line and the group line that follows it, any line that holds
// no key is a piece of a name an earlier writer broke at its line breaks. An empty one is
// too: a name that ends in a line break, or holds an empty line, left it.
bool isNamePiece(const QByteArray& line)
{
    return !isKeyLine(line);
}

// The lines of a marker text file held whole, without their line ends (LF, or CR LF). A file
// that begins with the UTF-8 mark holds UTF-8 names, any other Windows-1250 ones. The reader
// may go back to a position it kept, to look ahead.
class TextLines {
public:
    explicit TextLines(const QByteArray& bytes) : m_bytes(bytes)
    {
        const QByteArray mark = MarkerGroupsProperties::utf8Mark();
        m_utf8 = bytes.startsWith(mark);
        if (m_utf8)
            m_at = mark.size();
    }
    // The number (from 1) of the first line longer than `max` bytes; 0 when there is none.
    qsizetype firstLineLongerThan(qsizetype max) const
    {
        qsizetype number = 1;
        for (qsizetype at = m_at; at < m_bytes.size(); ++number) {
            qsizetype end = m_bytes.indexOf('\n', at);
            if (end < 0)
                end = m_bytes.size();
            if (end - at > max)
                return number;
            at = end + 1;
        }
        return 0;
    }
    bool next(QByteArray& line)
    {
        if (m_at >= m_bytes.size())
            return false;
        qsizetype end = m_bytes.indexOf('\n', m_at);
        if (end < 0)
            end = m_bytes.size();
        line = m_bytes.mid(m_at, end - m_at);
        if (line.endsWith('\r'))
            line.chop(1);
        m_at = end + 1;
        ++m_number;
        return true;
    }
    // Where the reader stands: after the line numbered `number` (from 1).
    struct Position {
        qsizetype at;
        qsizetype number;
    };
    Position position() const { return {m_at, m_number}; }
    void setPosition(const Position& p)
    {
        m_at = p.at;
        m_number = p.number;
    }
    // The number (from 1) of the line `next` gave last.
    qsizetype lineNumber() const { return m_number; }
    QString text(const QByteArray& bytes) const
    {
        return m_utf8 ? QString::fromUtf8(bytes) : PathCodec::fromCp1250(bytes);
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
    qsizetype m_number = 0;
    bool m_utf8 = false;
};

} // namespace

// --- the per-marker writers ---

// Point, line and area markers: each relative coordinate is rounded, then the origin is
// added; dZ markers round the global value.
void Marker::appendVertexLines(QByteArray& out, const CVector3d& origin, size_t count) const
{
    const bool dz = IsMultiPoint25Marker();
    for (size_t i = 0; i < count && i < m_coords.size(); ++i) {
        const double3& c = m_coords[i];
        if (dz)
            out += vertexLine(round3(c.getX() + origin.m_X), round3(c.getY() + origin.m_Y),
                              round3(c.getZ() + origin.m_Z));
        else
            out += vertexLine(round3(c.getX()) + origin.m_X, round3(c.getY()) + origin.m_Y,
                              round3(c.getZ()) + origin.m_Z);
    }
}

namespace {

QByteArray encoded(const QString& text, const MarkerWriteContext& ctx)
{
    return ctx.utf8Names ? text.toUtf8() : PathCodec::toCp1250(text);
}

// Names are written on their line as groups.dat writes them: line breaks become "_", and a
// group name is cleaned as the groups' own names are, so that it names the group it reads.
void appendBlockHead(QByteArray& out, const char* description, const Marker& m, const MarkerWriteContext& ctx)
{
    const QString groupName = MarkerGroupsProperties::cleanName(m.GetGroupName());
    const MarkerGroup group = ctx.groups.getMarkerGroup(m.groupField().isEmpty() ? QString() : groupName);
    appendLine(out, QByteArray("DESCRIPTION=") + description);
    appendLine(out, "NAME=" + encoded(MarkerGroupsProperties::oneLine(m.GetName()), ctx));
    appendLine(out, "GROUP=" + encoded(groupName, ctx));
    appendLine(out, "GROUP_COLOR=" + MarkerGroupsProperties::colorToString(group.lineColor).toLatin1());
    appendLine(out, "GROUP_LINES_WIDTH=" + QByteArray::number(group.lineWidth));
    appendLine(out, QByteArray("GROUP_MARKER_NAMES=") + (group.labelsOn ? "Show" : "Hide"));
}

} // namespace

TevStatus Marker::SaveAsPointTXT(QByteArray& out, QString&, const MarkerWriteContext& ctx) const
{
    if (!IsPointMarker() || !hasVerticesForKind())
        return tvSuccess;
    appendBlockHead(out, "Point Feature", *this, ctx);
    appendVertexLines(out, ctx.coords.GetOrigin(), 1);
    out += "\r\n";
    return tvSuccess;
}

TevStatus Marker::SaveAsPolygonTXT(QByteArray& out, QString&, const MarkerWriteContext& ctx) const
{
    if (!IsPolygonMarker() || !hasVerticesForKind())
        return tvSuccess;
    appendBlockHead(out, "Area Type", *this, ctx);
    appendLine(out, "CLOSED=YES");
    appendLine(out, "PERIMETER=" + number(GetPerimeter()) + " m");
    appendLine(out, "ENCLOSED_AREA=" + number(GetArea()) + " sq m");
    appendVertexLines(out, ctx.coords.GetOrigin(), m_coords.size());
    out += "\r\n";
    return tvSuccess;
}

TevStatus Marker::SaveAsLineStringTXT(QByteArray& out, QString&, const MarkerWriteContext& ctx) const
{
    if (!IsLineStringMarker() || !hasVerticesForKind())
        return tvSuccess;
    appendBlockHead(out, "Unknown LineString Type", *this, ctx);
    appendVertexLines(out, ctx.coords.GetOrigin(), m_coords.size());
    out += "\r\n";
    return tvSuccess;
}

TevStatus Marker::SaveAsMultiPointTXT(QByteArray& out, QString&, const MarkerWriteContext& ctx) const
{
    if (!IsMultiPoint25Marker() || !hasVerticesForKind())
        return tvSuccess;
    appendBlockHead(out, "Multi Point Feature", *this, ctx);
    appendVertexLines(out, ctx.coords.GetOrigin(), 2);
    out += "\r\n";
    return tvSuccess;
}

TevStatus Marker::SaveAsPointXYZ(QByteArray& out, QString&, const MarkerWriteContext& ctx) const
{
    if (IsPointMarker() && hasVerticesForKind())
        appendVertexLines(out, ctx.coords.GetOrigin(), 1);
    return tvSuccess;
}

TevStatus Marker::SaveAsPolygonXYZ(QByteArray& out, QString&, const MarkerWriteContext& ctx) const
{
    if (IsPolygonMarker() && hasVerticesForKind()) {
        appendVertexLines(out, ctx.coords.GetOrigin(), m_coords.size());
        out += "\r\n";
    }
    return tvSuccess;
}

TevStatus Marker::SaveAsLineStringXYZ(QByteArray& out, QString&, const MarkerWriteContext& ctx) const
{
    if (IsLineStringMarker() && hasVerticesForKind()) {
        appendVertexLines(out, ctx.coords.GetOrigin(), m_coords.size());
        out += "\r\n";
    }
    return tvSuccess;
}

TevStatus Marker::SaveAsMultiPointXYZ(QByteArray& out, QString&, const MarkerWriteContext& ctx) const
{
    if (IsMultiPoint25Marker() && hasVerticesForKind()) {
        appendVertexLines(out, ctx.coords.GetOrigin(), m_coords.size());
        out += "\r\n";
    }
    return tvSuccess;
}

// --- the list's writers and reader ---

TevStatus MarkersList::writeText(const QString& filename, const QByteArray& bytes, const QStringList& report,
                                 QString& errInfo)
{
    QString why;
    if (!FileReplace::writeBytes(filename, bytes, &why)) {
        errInfo = QStringLiteral("Unable to write file %1: %2").arg(filename, why);
        return tvError;
    }
    return writerResult(report, errInfo);
}

// Names Windows-1250 lacks make the whole file UTF-8, behind the mark groups.dat uses too; the
// mark stands on a comment line of its own, which readers of Windows-1250 files skip.
TevStatus MarkersList::SaveTXT(const QString& filename, QString& errInfo)
{
    MarkerWriteContext ctx = context();
    QStringList broken;
    for (const Marker* m : m_markers) {
        if (!PathCodec::canEncodeCp1250(m->GetName()) || !PathCodec::canEncodeCp1250(m->GetGroupName()))
            ctx.utf8Names = true;
        if (MarkerGroupsProperties::oneLine(m->GetName()) != m->GetName()
            || MarkerGroupsProperties::cleanName(m->GetGroupName()) != m->GetGroupName())
            broken << m->GetName();
    }
    QByteArray out;
    if (ctx.utf8Names)
        appendLine(out, MarkerGroupsProperties::utf8Mark() + "# names in UTF-8");
    for (const Marker* m : m_markers) {
        m->SaveAsPointTXT(out, errInfo, ctx);
        m->SaveAsPolygonTXT(out, errInfo, ctx);
        m->SaveAsLineStringTXT(out, errInfo, ctx);
        m->SaveAsMultiPointTXT(out, errInfo, ctx);
    }
    QStringList report;
    if (!broken.isEmpty())
        report << tr("Names written on one line, with \"_\" for their line breaks: %1").arg(statusNames(broken));
    return writeText(filename, out, report, errInfo);
}

TevStatus MarkersList::SaveXYZ(const QString& filename, QString& errInfo)
{
    QByteArray out;
    appendLine(out, "# line starting with # is a comment");
    appendLine(out, "# point markers=" + QByteArray::number(havePointMarker()));
    appendLine(out, "# linear markers=" + QByteArray::number(havePolygonMarker()));
    const MarkerWriteContext ctx = context();
    for (const Marker* m : m_markers) {
        m->SaveAsPointXYZ(out, errInfo, ctx);
        m->SaveAsPolygonXYZ(out, errInfo, ctx);
        m->SaveAsLineStringXYZ(out, errInfo, ctx);
        m->SaveAsMultiPointXYZ(out, errInfo, ctx);
    }
    return writeText(filename, out, QStringList(), errInfo);
}

// Blocks of "DESCRIPTION=", "NAME=", the four group lines, "CLOSED=YES" with the two
// measures for areas, and vertex lines up to an empty line or the next "DESCRIPTION". Only
// a regular file within the size bound is opened; it is read whole, but never beyond that
// bound, and a line longer than any marker file holds refuses it.
TevStatus MarkersList::LoadTXT(const QString& filename, QString& errInfo)
{
    RegularFile file(filename, kMaxMarkerFileBytes);
    if (!file.open(QIODevice::ReadOnly)) {
        errInfo = file.status() == InputFile::Status::TooLarge ? tooLargeText(filename, file.sizeFound())
                                                               : file.problemText();
        return tvError;
    }
    // A file that grew since it was looked at is read no further than the bound.
    const QByteArray bytes = file.read(kMaxMarkerFileBytes + 1);
    if (bytes.size() > kMaxMarkerFileBytes) {
        errInfo = tooLargeText(filename, qMax(file.size(), qint64(bytes.size())));
        return tvError;
    }
    TextLines lines(bytes);
    if (const qsizetype tooLong = lines.firstLineLongerThan(kMaxLineBytes)) {
        errInfo = tr("Unable to read file: %1\nLine %2 is longer than %3 bytes, which no marker file holds")
                      .arg(filename)
                      .arg(tooLong)
                      .arg(kMaxLineBytes);
        return tvError;
    }

    QByteArray line;
    auto next = [&]() { return lines.next(line); };
    auto value = [&](const QByteArray& from, int at) { return lines.text(from.mid(at)).simplified(); };
    // An earlier writer wrote a name's line breaks as they were: the lines from `line` up to
    // the next group line are then the rest of the name of the "NAME=" or "GROUP=" line before
    // them. They are taken, and `line` moves on to the group line; when no group line follows
    // them, nothing is taken.
    auto brokenRest = [&]() {
        const TextLines::Position at = lines.position();
        const QByteArray first = line;
        QList<QByteArray> rest;
        bool more = true;
        while (more && isNamePiece(line)) {
            rest << line;
            more = next();
        }
        if (more && !rest.isEmpty() && line.startsWith("GROUP"))
            return rest;
        lines.setPosition(at);
        line = first;
        return QList<QByteArray>();
    };

    QList<Marker> markers;
    QStringList unread;
    int nonFinite = 0;
    bool renamedGroups = false;
    // The group line of the block being read, with the looks the lines below it carry: the
    // group joins the saved groups only with a block that is read.
    struct BlockGroup {
        QString name;
        QColor color{255, 0, 0};
        int width = 1;
        bool names = true;
    };
    std::optional<BlockGroup> blockGroup;
    // The block whose "DESCRIPTION" line `line` holds, into `m`; false when the file ends
    // within it. `line` is then the line after the block: an empty line ends a block, and so
    // does the next "DESCRIPTION" line, which opens the next one.
    auto readBlock = [&](Marker& m) {
        // The kind the writer wrote; a line's block once read back as a point at its first
        // vertex.
        if (line.contains("Area"))
            m.SetType(wkbPolygon25D);
        else if (line.contains("Multi"))
            m.SetType(wkbMultiPoint25D);
        else if (line.contains("LineString"))
            m.SetType(wkbLineString25D);
        else
            m.SetType(wkbPoint25D);
        if (!next())
            return false;
        const bool named = line.startsWith("NAME");
        QString name = named ? lines.text(line.mid(5)) : QString();
        m.SetName(name);
        if (!next())
            return false;
        if (named) {
            for (const QByteArray& piece : brokenRest())
                name += QLatin1Char('\n') + lines.text(piece);
            m.SetName(name);
        }
        if (line.startsWith("GROUP")) {
            // The group's name as it is written, spaces and tabs included: it names the
            // group our writer wrote, whose looks the lines below carry.
            QByteArray groupBytes = line.mid(6);
            if (!next())
                return false;
            const QList<QByteArray> rest = brokenRest();
            for (const QByteArray& piece : rest)
                groupBytes += '_' + piece;
            bool changed = false;
            BlockGroup& group = blockGroup.emplace();
            group.name = MarkerGroupsProperties::cleanName(lines.text(groupBytes), &changed);
            renamedGroups = renamedGroups || changed || !rest.isEmpty();
            if (line.startsWith("GROUP_COLOR"))
                group.color = MarkerGroupsProperties::stringToColor(value(line, 12));
            if (!next())
                return false;
            if (line.startsWith("GROUP_LINES_WIDTH"))
                group.width = MarkerGroupsProperties::lineWidthOf(value(line, 18));
            if (!next())
                return false;
            if (line.startsWith("GROUP_MARKER_NAMES"))
                group.names = value(line, 19) == QLatin1String("Show");
            m.SetGroup(group.name);
            if (!next())
                return false;
        }
        // The vertex lines, up to an empty line, the next block or the end of the file. A
        // key line ("CLOSED=YES" and the two measures of an area among them) is never a
        // vertex, whatever numbers it holds.
        for (;;) {
            if (line.isEmpty())
                return next();
            if (line.startsWith("DESCRIPTION"))
                return true;
            const QList<QByteArray> parts = isKeyLine(line) ? QList<QByteArray>() : vertexParts(line);
            if (parts.size() >= 3) {
                // Each part as C's atof reads it (what follows the number is ignored).
                const double3 v(NumberText::leadingReal(parts[0].toStdString()),
                                NumberText::leadingReal(parts[1].toStdString()),
                                NumberText::leadingReal(parts[2].toStdString()));
                if (!std::isfinite(v.getX()) || !std::isfinite(v.getY()) || !std::isfinite(v.getZ())) {
                    ++nonFinite;
                } else {
                    m.AddCoords(v); // absolute until placed (readerResult)
                }
            }
            if (!next())
                return false;
        }
    };

    bool more = next();
    while (more) {
        if (!line.startsWith("DESCRIPTION")) {
            more = next();
            continue;
        }
        const qsizetype at = lines.lineNumber();
        Marker m;
        m.SetVisible(true);
        blockGroup.reset();
        more = readBlock(m);
        if (m.GetCoordsNumber() > 0) {
            if (blockGroup)
                m_groups.addMarkerGroup(blockGroup->name, blockGroup->color, blockGroup->width, blockGroup->names);
            markers << m;
        } else
            unread << tr("line %1 (%2)").arg(at).arg(m.GetName().isEmpty() ? tr("no name") : statusNames({m.GetName()}));
    }
    QStringList report;
    if (!unread.isEmpty())
        report << tr("%1: blocks without a vertex were not read: %2").arg(filename, listForStatus(unread));
    return readerResult(std::move(markers), filename, nonFinite, renamedGroups, report, errInfo);
}
