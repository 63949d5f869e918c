// The markers' two text formats of our own: the marker text format (read and written) and
// the XYZ vertex list (written only). Lines end with CR LF, names are Windows-1250,
// coordinates are global with three decimals ("%.3lf"). Files are written whole into a
// temporary beside the target and renamed over it.
#include "Markers/Marker.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkersList.h"

#include "Common/INotifier.h"
#include "Common/PathCodec.h"
#include "Common/StringUtils.h"
#include "Markers/IMarkerSink.h"
#include "Tools/CoordsysInfo.h"

#include <QFile>
#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <limits>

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

// Whether a decimal number that no double holds is too large, rather than too close to 0:
// whether its first significant digit stands at a power of ten above 0 (such a number is
// beyond 1e308 or below 1e-307, so the power tells them apart).
bool overflows(const char* begin, const char* end)
{
    const char* p = begin;
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    long long power = 0;
    bool significant = false;
    bool fraction = false;
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.')
            fraction = true;
        else if (fraction && !significant)
            --power;
        else if (significant && !fraction)
            ++power;
        if (*p >= '1' && *p <= '9')
            significant = true;
    }
    long long exponent = 0;
    if (p != end) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        for (; p != end && exponent < 1000000; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return power + exponent > 0;
}

// A number as C's atof reads the start of a text: what follows the number is ignored, a
// text that starts with no number reads as 0, and one too large for a double reads as an
// infinity. Independent of the C locale.
double leadingNumber(const QByteArray& part)
{
    const char* begin = part.constData();
    const char* end = begin + part.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(begin, end, value);
    if (read.ec == std::errc::result_out_of_range) {
        if (!overflows(begin, read.ptr))
            return 0.0;
        return *begin == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (read.ec != std::errc())
        return 0.0;
    return value;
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

void appendBlockHead(QByteArray& out, const char* description, const Marker& m, const MarkerWriteContext& ctx)
{
    const MarkerGroup group = ctx.groups.getMarkerGroup(m.groupField());
    appendLine(out, QByteArray("DESCRIPTION=") + description);
    appendLine(out, "NAME=" + PathCodec::toCp1250(m.GetName()));
    appendLine(out, "GROUP=" + PathCodec::toCp1250(m.GetGroupName()));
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

TevStatus MarkersList::writeText(const QString& filename, const QByteArray& bytes, QString& errInfo)
{
    QSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        errInfo = QStringLiteral("Unable to open file ") + filename;
        return tvError;
    }
    // Names the code page cannot hold are written as "?", markers without the vertices of
    // their kind not at all: the file is complete, and the caller learns which.
    QStringList report;
    QStringList unencodable;
    for (const Marker* m : m_markers)
        if (!PathCodec::canEncodeCp1250(m->GetName()) || !PathCodec::canEncodeCp1250(m->GetGroupName()))
            unencodable << m->GetName();
    if (!unencodable.isEmpty())
        report << tr("Names written with \"?\" for characters Windows-1250 lacks: %1").arg(unencodable.join(", "));
    return writerResult(report, errInfo);
}

TevStatus MarkersList::SaveTXT(const QString& filename, QString& errInfo)
{
    QByteArray out;
    const MarkerWriteContext ctx = context();
    for (const Marker* m : m_markers) {
        m->SaveAsPointTXT(out, errInfo, ctx);
        m->SaveAsPolygonTXT(out, errInfo, ctx);
        m->SaveAsLineStringTXT(out, errInfo, ctx);
        m->SaveAsMultiPointTXT(out, errInfo, ctx);
    }
    return writeText(filename, out, errInfo);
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
    return writeText(filename, out, errInfo);
}

// Blocks of "DESCRIPTION=", "NAME=", the four group lines, "CLOSED=YES" with the two
// measures for areas, and vertex lines up to an empty line or the next "DESCRIPTION". Lines
// are read whole, however long.
TevStatus MarkersList::LoadTXT(const QString& filename, QString& errInfo)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) {
        errInfo = QStringLiteral("Unable to open file: ") + filename;
        return tvError;
    }
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);

    int at = 0;
    QByteArray line;
    auto next = [&]() {
        if (at >= lines.size())
            return false;
        line = lines[at++];
        return true;
    };
    auto text = [](const QByteArray& bytes, int from) { return PathCodec::fromCp1250(bytes.mid(from)).simplified(); };

    QList<Marker> markers;
    int nonFinite = 0;
    bool renamedGroups = false;
    bool more = next();
    while (more) {
        if (!line.startsWith("DESCRIPTION")) {
            more = next();
            continue;
        }
        Marker m;
        m.SetVisible(true);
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
            break;
        if (line.startsWith("NAME"))
            m.SetName(PathCodec::fromCp1250(line.mid(5)));
        if (!next())
            break;
        if (line.startsWith("GROUP")) {
            bool changed = false;
            const QString group = MarkerGroupsProperties::cleanName(text(line, 6), &changed);
            renamedGroups = renamedGroups || changed;
            QColor color(255, 0, 0);
            int width = 1;
            bool names = true;
            if (!next())
                break;
            if (line.startsWith("GROUP_COLOR"))
                color = MarkerGroupsProperties::stringToColor(text(line, 12));
            if (!next())
                break;
            if (line.startsWith("GROUP_LINES_WIDTH"))
                width = text(line, 18).toInt();
            if (!next())
                break;
            if (line.startsWith("GROUP_MARKER_NAMES"))
                names = text(line, 19) == QLatin1String("Show");
            m_groups.addMarkerGroup(group, color, width, names);
            m.SetGroup(group);
            if (!next())
                break;
        }
        if (line.startsWith("CLOSED")) {
            if (!next() || !next() || !next())
                break;
        }
        // The vertex lines, up to an empty line, the next block or the end of the file.
        for (;;) {
            if (line.isEmpty()) {
                more = next();
                break;
            }
            if (line.startsWith("DESCRIPTION"))
                break;
            const QList<QByteArray> parts = vertexParts(line);
            if (parts.size() >= 3) {
                const double3 v(leadingNumber(parts[0]), leadingNumber(parts[1]), leadingNumber(parts[2]));
                if (!std::isfinite(v.getX()) || !std::isfinite(v.getY()) || !std::isfinite(v.getZ())) {
                    ++nonFinite;
                } else {
                    if (!m_coords.isGOSet())
                        m_coords.SetOrigin(v);
                    m.AddCoords(v, m_coords.GetOrigin());
                }
            }
            if (!next()) {
                more = false;
                break;
            }
        }
        if (m.GetCoordsNumber() > 0)
            markers << m;
    }
    return readerResult(markers, filename, nonFinite, renamedGroups, errInfo);
}
