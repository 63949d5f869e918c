// The markers' GIS files through GDAL/OGR: ESRI Shapefile sets (one file per kind, global
// coordinates of the active system) and KML (EPSG:4326, written by GDAL's "KML" driver and
// read by whichever of "KML" and "LIBKML" opens the file).
#include "Markers/Marker.h"
#include "Common/LocalPath.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkersList.h"

#include "Common/GdalInput.h"
#include "Common/INotifier.h"
#include "Common/LogCategories.h"
#include "Common/StringUtils.h"
#include "Tools/CoordsysInfo.h"

#include "fileio/SafeFileWriter.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

namespace {

double round3(double v)
{
    return StringUtils::RoundDouble(v, 3);
}

// The UTF-8 bytes of a text, cut at the last whole character within `max` bytes (0: all).
QByteArray fieldBytes(const QString& text, int max)
{
    QByteArray bytes = text.toUtf8();
    if (max <= 0 || bytes.size() <= max)
        return bytes;
    int cut = max;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

// A text as a DBF field gives it back: GDAL's Shapefile reader drops the blanks at both ends
// (they cannot be told from the field's padding).
QString dbfReadBack(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// A name as a KML file of GDAL's writer gives it back: the writer drops the blanks it begins
// with, and XML reads a carriage return, alone or before a line feed, as a line feed.
QString kmlReadBack(const QString& name)
{
    qsizetype begin = 0;
    while (begin < name.size() && name.at(begin) == QLatin1Char(' '))
        ++begin;
    QString back = name.mid(begin);
    back.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    back.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return back;
}

const char* const kFieldNames[] = {"Name", "Group", "GrColor", "GrLWidth", "GrMNames"};
const char* const kFieldErrors[] = {"Creating Name field failed.", "Creating Group field failed.",
                                    "Creating GrColor field failed.", "Creating GrLWidth field failed.",
                                    "Creating GMNames field failed."};

bool createFields(OGRLayer* layer, QString& errInfo)
{
    for (int i = 0; i < 5; ++i) {
        OGRFieldDefn field(kFieldNames[i], OFTString);
        field.SetWidth(256);
        if (layer->CreateField(&field) != OGRERR_NONE) {
            errInfo = QString::fromLatin1(kFieldErrors[i]);
            return false;
        }
    }
    return true;
}

struct DatasetCloser {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

struct FeatureDeleter {
    void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using FeaturePtr = std::unique_ptr<OGRFeature, FeatureDeleter>;

// One kind of marker and where it goes.
struct KindLayer {
    bool (Marker::*is)() const;
    TevStatus (Marker::*write)(OGRLayer*, QString&, const MarkerWriteContext&, int) const;
    const char* fileSuffix;
    const char* layerName;
    OGRwkbGeometryType type;
    const char* shpLayerError;
    const char* kmlLayerError;
};

const KindLayer kKinds[] = {
    {&Marker::IsPointMarker, &Marker::SaveAsPointOGR, "_point", "points", wkbPoint25D, "Point Layer creation failed",
     "Point Layer creation failed"},
    {&Marker::IsPolygonMarker, &Marker::SaveAsPolygonOGR, "_polygon", "polygons", wkbPolygon25D,
     "Polygon Layer creation failed", "Polygons Layer creation failed"},
    {&Marker::IsLineStringMarker, &Marker::SaveAsLineStringOGR, "_linestring", "linestrings", wkbLineString25D,
     "LineString Layer creation failed", "LineString Layer creation failed"},
    {&Marker::IsMultiPoint25Marker, &Marker::SaveAsMultiPointOGR, "_dz", "points", wkbPoint25D,
     "Point Layer creation failed", "Point Layer creation failed"},
};

// Hands each vertex of a geometry, by its kind, to `add` (false: drop the feature); returns
// false when the feature is to be dropped. Unsupported kinds give no vertex; `unsupported`
// tells.
bool forEachVertex(const OGRGeometry& geometry, bool& unsupported,
                   const std::function<bool(double, double, double)>& add)
{
    unsupported = false;
    auto ring = [&](const OGRLinearRing* r) {
        for (int i = 0; r && i < r->getNumPoints(); ++i)
            if (!add(r->getX(i), r->getY(i), r->getZ(i)))
                return false;
        return true;
    };
    const OGRwkbGeometryType type = geometry.getGeometryType();
    switch (wkbFlatten(type)) {
    case wkbPoint: {
        const auto* p = geometry.toPoint();
        return add(p->getX(), p->getY(), p->getZ());
    }
    case wkbLineString: {
        const auto* l = geometry.toLineString();
        for (int i = 0; i < l->getNumPoints(); ++i)
            if (!add(l->getX(i), l->getY(i), l->getZ(i)))
                return false;
        return true;
    }
    case wkbPolygon:
        return ring(geometry.toPolygon()->getExteriorRing());
    case wkbMultiPolygon: {
        const auto* mp = geometry.toMultiPolygon();
        for (int i = 0; i < mp->getNumGeometries(); ++i) {
            const OGRPolygon* member = mp->getGeometryRef(i);
            if (!member || !member->getExteriorRing())
                break;
            if (!ring(member->getExteriorRing()))
                return false;
        }
        return true;
    }
    case wkbMultiPoint:
        if (wkbHasZ(type)) {
            const auto* mp = geometry.toMultiPoint();
            for (int i = 0; i < mp->getNumGeometries(); ++i) {
                const OGRPoint* p = mp->getGeometryRef(i);
                if (p && !add(p->getX(), p->getY(), p->getZ()))
                    return false;
            }
            return true;
        }
        break;
    default:
        break;
    }
    unsupported = true;
    return true;
}

QString unsupportedText(OGRwkbGeometryType type)
{
    return QCoreApplication::translate("MarkersList", "Unsupported type of geometry in file: %1")
        .arg(static_cast<qint32>(static_cast<quint32>(type)));
}

// The layer's field that holds names: the first string field so named (case ignored), at
// the positions `step` apart from 0; -1 when none.
int nameField(OGRFeatureDefn* defn, int step, const QStringList& names)
{
    for (int i = 0; i < defn->GetFieldCount(); i += step) {
        OGRFieldDefn* f = defn->GetFieldDefn(i);
        if (f->GetType() == OFTString && names.contains(QString::fromUtf8(f->GetNameRef()), Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

QString fieldText(OGRFeature& feature, int index)
{
    if (index < 0 || index >= feature.GetFieldCount())
        return QString();
    return QString::fromUtf8(feature.GetFieldAsString(index));
}

// Only the drivers of the file's suffix, so that the file's bytes cannot pick a reader of
// their own (a virtual format that fetches what it names); `why` names the file on failure.
DatasetPtr openForReading(const QString& filename, QString& why)
{
    return DatasetPtr(GDALDataset::FromHandle(GdalInput::open(filename, GdalInput::Kind::Vector, 0, &why)));
}

} // namespace

// --- the per-marker feature writers ---

TevStatus Marker::saveOgr(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx, int epsg) const
{
    if (!hasVerticesForKind())
        return tvSuccess;
    const MarkerGroup group = ctx.groups.getMarkerGroup(m_group);
    FeaturePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
    const QString texts[] = {m_name, m_group, MarkerGroupsProperties::colorToString(group.lineColor),
                             QString::number(group.lineWidth),
                             group.labelsOn ? QStringLiteral("Show") : QStringLiteral("Hide")};
    for (int i = 0; i < 5; ++i)
        feature->SetField(kFieldNames[i], fieldBytes(texts[i], ctx.maxFieldBytes).constData());

    // Relative values are rounded before the origin is added, except for dZ markers, whose
    // global values are rounded; converted positions are not rounded.
    const CVector3d o = ctx.coords.GetOrigin();
    const bool dz = IsMultiPoint25Marker();
    bool converted = true;
    auto global = [&](const double3& c) {
        OGRPoint p;
        if (epsg != 0) {
            double x = 0, y = 0;
            converted = converted && ctx.coords.coordsToExternal(c.getX() + o.m_X, c.getY() + o.m_Y, epsg, &x, &y);
            p = OGRPoint(x, y, dz ? round3(c.getZ() + o.m_Z) : c.getZ() + o.m_Z);
        } else if (dz) {
            p = OGRPoint(round3(c.getX() + o.m_X), round3(c.getY() + o.m_Y), round3(c.getZ() + o.m_Z));
        } else {
            p = OGRPoint(round3(c.getX()) + o.m_X, round3(c.getY()) + o.m_Y, round3(c.getZ()) + o.m_Z);
        }
        return p;
    };
    std::unique_ptr<OGRGeometry> geometry;
    if (IsPointMarker()) {
        geometry = std::make_unique<OGRPoint>(global(m_coords.front()));
    } else if (dz) {
        geometry = std::make_unique<OGRPoint>(global(m_coords.back()));
    } else if (IsPolygonMarker()) {
        // A ring ends on its very first point: the vertex that closes the area is written as
        // the first one (rounding or a conversion could set them a little apart), and an area
        // without one gets it. Readers then find the ring closed and take it as it is.
        auto ring = std::make_unique<OGRLinearRing>();
        const size_t own = isClosed() ? m_coords.size() - 1 : m_coords.size();
        for (size_t i = 0; i < own; ++i) {
            const OGRPoint p = global(m_coords[i]);
            ring->addPoint(&p);
        }
        OGRPoint first;
        ring->getPoint(0, &first);
        ring->addPoint(&first);
        auto polygon = std::make_unique<OGRPolygon>();
        polygon->addRingDirectly(ring.release());
        geometry = std::move(polygon);
    } else {
        auto line = std::make_unique<OGRLineString>();
        for (const double3& c : m_coords) {
            const OGRPoint p = global(c);
            line->addPoint(&p);
        }
        geometry = std::move(line);
    }
    if (!converted) {
        errInfo = QCoreApplication::translate("Marker", "Marker \"%1\": its position could not be converted to EPSG:%2.")
                      .arg(m_name)
                      .arg(epsg);
        return tvError;
    }
    feature->SetGeometryDirectly(geometry.release());
    if (layer->CreateFeature(feature.get()) != OGRERR_NONE) {
        errInfo = QStringLiteral("Failed to create feature in shapefile.");
        return tvError;
    }
    return tvSuccess;
}

TevStatus Marker::SaveAsPointOGR(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx, int epsg) const
{
    return IsPointMarker() ? saveOgr(layer, errInfo, ctx, epsg) : tvSuccess;
}

TevStatus Marker::SaveAsLineStringOGR(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx,
                                      int epsg) const
{
    return IsLineStringMarker() ? saveOgr(layer, errInfo, ctx, epsg) : tvSuccess;
}

TevStatus Marker::SaveAsPolygonOGR(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx, int epsg) const
{
    return IsPolygonMarker() ? saveOgr(layer, errInfo, ctx, epsg) : tvSuccess;
}

TevStatus Marker::SaveAsMultiPointOGR(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx,
                                      int epsg) const
{
    return IsMultiPoint25Marker() ? saveOgr(layer, errInfo, ctx, epsg) : tvSuccess;
}

// --- Shapefile sets ---

namespace {

// GDAL's own notes ("Field Name of width 256 truncated to 254.") belong in the log, not on
// the terminal; a failure that ends a save reaches the user through its error text. Held
// for the calling thread only, while one file is read or written.
class GdalMessagesToLog {
public:
    GdalMessagesToLog() { CPLPushErrorHandler(&GdalMessagesToLog::toLog); }
    ~GdalMessagesToLog() { CPLPopErrorHandler(); }
    GdalMessagesToLog(const GdalMessagesToLog&) = delete;
    GdalMessagesToLog& operator=(const GdalMessagesToLog&) = delete;

private:
    static void CPL_STDCALL toLog(CPLErr level, CPLErrorNum number, const char* text)
    {
        qCDebug(lcCore, "GDAL %s %d: %s", level >= CE_Failure ? "error" : level == CE_Warning ? "warning" : "note",
                int(number), text);
    }
};

// GDAL's drivers write into memory (/vsimem/), never to the user's folder: what they wrote
// reaches the disk only through the one writer, which checks every write (the KML driver
// reports none that fails) and replaces a file, or a Shapefile's set of files, whole.
class MemoryFolder {
public:
    MemoryFolder()
    {
        static std::atomic<unsigned> next{0};
        m_path = QStringLiteral("/vsimem/vx-markers-%1-%2").arg(quintptr(this), 0, 16).arg(next++).toStdString();
    }
    ~MemoryFolder()
    {
        for (const std::string& name : names())
            VSIUnlink((m_path + "/" + name).c_str());
        VSIRmdir(m_path.c_str());
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;

    // Where a driver writes `fileName`.
    std::string file(const QString& fileName) const { return m_path + "/" + LocalPath::toBytes(fileName).toStdString(); }
    // The files the drivers made, by name.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        if (char** list = VSIReadDir(m_path.c_str())) {
            for (char** n = list; *n; ++n)
                if (std::strcmp(*n, ".") != 0 && std::strcmp(*n, "..") != 0)
                    result.emplace_back(*n);
            CSLDestroy(list);
        }
        return result;
    }
    // The bytes of one file, taken out of memory.
    QByteArray take(const std::string& name) const
    {
        vsi_l_offset length = 0;
        GByte* data = VSIGetMemFileBuffer((m_path + "/" + name).c_str(), &length, TRUE);
        QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
        CPLFree(data);
        return bytes;
    }

private:
    std::string m_path;
};

// What the shapefile driver makes, or an earlier set may hold, for one kind: a file of an
// earlier set the new set does not write goes with the commit (a .prj of another system
// would label the coordinates written; an index would describe other shapes).
const char* const kShapefileParts[] = {"shp", "shx", "dbf", "cpg", "prj", "qix", "sbn", "sbx"};

// The files of the Shapefile set the user named `key` ("Trasa.shp"): one Shapefile a kind
// ("Trasa_point.shp"), each with its own parts. Nothing else of the folder is ever one, so a
// record of an interrupted export that names anything else is not obeyed.
SafeFileSet::MemberRule shapefileMembers(const QString& key)
{
    QSet<QString> names;
    const QString stem = QFileInfo(key).completeBaseName();
    for (const KindLayer& kind : kKinds)
        for (const char* part : kShapefileParts)
            for (const QString& extension : {QString::fromLatin1(part), QString::fromLatin1(part).toUpper()})
                names.insert(stem + QLatin1String(kind.fileSuffix) + QLatin1Char('.') + extension);
    return [names](const std::string& name) { return names.contains(LocalPath::fromBytes(QByteArray::fromStdString(name))); };
}

// The set whose save was interrupted between its renames and that `shapefile` (one kind's
// file, "Trasa_point.shp") belongs to, by the name the user gave it ("Trasa.shp"); empty when
// none is. Looks only.
QString interruptedSetOf(const QString& shapefile)
{
    const QFileInfo file(shapefile);
    const QString base = file.completeBaseName();
    for (const KindLayer& kind : kKinds) {
        const QString suffix = QString::fromLatin1(kind.fileSuffix);
        if (!base.endsWith(suffix, Qt::CaseInsensitive) || base.size() == suffix.size())
            continue;
        const QString key = file.absoluteDir().filePath(base.chopped(suffix.size()) + QLatin1Char('.') + file.suffix());
        if (SafeFileSet::replacementUnfinished(LocalPath::toBytes(key).toStdString(), shapefileMembers(key)))
            return key;
    }
    return QString();
}

} // namespace

TevStatus MarkersList::SaveSHP(const QString& filename, QString& errInfo)
{
    if (havePoint25Marker() > 0
        && !ask(tr("dZ markers will be saved into SHP format as point markers.\nDo you want to continue?")))
        return tvError;
    const GdalMessagesToLog quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver) {
        errInfo = QStringLiteral("ESRI Shapefile") + QStringLiteral(" driver not available.");
        return tvError;
    }
    // Written into memory, then replaced as one set of files: a failure, a full disk or a kill
    // at any point leaves the earlier set or the new one whole.
    const QFileInfo target(filename);
    const MemoryFolder memory;
    // A DBF text field holds 254 bytes.
    MarkerWriteContext ctx = context();
    ctx.maxFieldBytes = 254;
    QStringList cut;
    QStringList blanks;
    QStringList written;
    QStringList stems;
    for (const KindLayer& kind : kKinds) {
        QList<const Marker*> markers;
        for (const Marker* m : m_markers)
            if ((m->*kind.is)() && m->hasVerticesForKind())
                markers << m;
        if (markers.isEmpty())
            continue;
        QString path = filename;
        addSuffix(path, QString::fromLatin1(kind.fileSuffix));
        written << path;
        stems << QFileInfo(path).completeBaseName();
        DatasetPtr ds(driver->Create(memory.file(QFileInfo(path).fileName()).c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!ds) {
            errInfo = QStringLiteral("Creation of output file failed.\n");
            return tvError;
        }
        const char* options[] = {"ENCODING=UTF-8", nullptr};
        OGRLayer* layer = ds->CreateLayer(kind.layerName, nullptr, kind.type, const_cast<char**>(options));
        if (!layer) {
            errInfo = QString::fromLatin1(kind.shpLayerError);
            return tvError;
        }
        if (!createFields(layer, errInfo))
            return tvError;
        for (const Marker* m : markers) {
            if ((m->*kind.write)(layer, errInfo, ctx, 0) != tvSuccess)
                return tvError;
            if (m->GetName().toUtf8().size() > 254 || m->groupField().toUtf8().size() > 254)
                cut << m->GetName().left(40);
            for (const QString& text : {m->GetName(), m->groupField()})
                if (dbfReadBack(text) != text && !blanks.contains(text))
                    blanks << text;
        }
        CPLErrorReset();
        ds.reset();
        if (CPLGetLastErrorType() >= CE_Failure) {
            errInfo = QStringLiteral("Creation of output file failed.\n");
            return tvError;
        }
    }
    try {
        SafeFileSet set(LocalPath::toBytes(target.absoluteFilePath()).toStdString(),
                        shapefileMembers(target.absoluteFilePath()));
        std::set<std::string> made;
        for (const std::string& name : memory.names()) {
            const QByteArray bytes = memory.take(name);
            set.add(name, bytes.constData(), std::size_t(bytes.size()));
            made.insert(name);
        }
        for (const QString& stem : std::as_const(stems)) {
            for (const char* part : kShapefileParts) {
                for (const QString& extension : {QString::fromLatin1(part), QString::fromLatin1(part).toUpper()}) {
                    const std::string name = LocalPath::toBytes(stem + QLatin1Char('.') + extension).toStdString();
                    if (!made.count(name) && QFileInfo(target.absoluteDir().filePath(stem + QLatin1Char('.') + extension)).exists())
                        set.removeWithCommit(name);
                }
            }
        }
        set.commit();
    } catch (const SafeFileWriter::Error& e) {
        errInfo = QStringLiteral("Unable to write file %1: %2")
                      .arg(LocalPath::fromBytes(e.target().c_str()), QString::fromUtf8(e.reason().c_str()));
        return tvError;
    }
    m_written = written;
    QStringList report;
    if (!cut.isEmpty())
        report << tr("Names longer than 254 bytes were shortened: %1").arg(statusNames(cut));
    if (!blanks.isEmpty())
        report << tr("A Shapefile gives names and groups back without the blanks at their start and end: %1")
                      .arg(statusNames(blanks));
    return writerResult(report, errInfo);
}

TevStatus MarkersList::LoadSHP(const QString& filename, QString& errInfo)
{
    // A reader renames and removes nothing, whatever records of interrupted exports lie beside
    // it (the next export of the same set finishes or drops them). One such record the next
    // export would obey says the set is half of one save and half of the other: its shapes
    // and their names may not belong together, so it is not read.
    if (const QString key = interruptedSetOf(filename); !key.isEmpty()) {
        errInfo = tr("%1 is not read: the program ended while it saved the markers as %2, between its files, "
                     "so they may hold the shapes of one save with the names of the other. Saving markers as %2 "
                     "again replaces them whole.")
                      .arg(filename, key);
        return tvError;
    }
    // GDAL notes what it mends while reading ("Non closed ring detected"): to the log.
    const GdalMessagesToLog quiet;
    QString why;
    DatasetPtr ds = openForReading(filename, why);
    if (!ds) {
        errInfo = QStringLiteral("Open failed. ") + why;
        return tvError;
    }
    QList<Marker> markers;
    int nonFinite = 0;
    bool renamedGroups = false;
    for (int l = 0; l < ds->GetLayerCount(); ++l) {
        OGRLayer* layer = ds->GetLayer(l);
        if (!layer)
            continue;
        const QString layerName = QString::fromUtf8(layer->GetName());
        int unnamed = 0;
        layer->ResetReading();
        const int nameAt = nameField(layer->GetLayerDefn(), 5, {QStringLiteral("Name"), QStringLiteral("Nazwa")});
        while (FeaturePtr feature{layer->GetNextFeature()}) {
            Marker m;
            m.SetVisible(true);
            QString name;
            // The feature's group joins the saved groups only with a marker that is read.
            std::function<void()> addGroup;
            if (nameAt >= 0) {
                name = fieldText(*feature, nameAt);
                bool changed = false;
                const QString group = MarkerGroupsProperties::cleanName(fieldText(*feature, nameAt + 1), &changed);
                renamedGroups = renamedGroups || changed;
                const QString colorText = fieldText(*feature, nameAt + 2);
                const QString widthText = fieldText(*feature, nameAt + 3);
                const QColor color =
                    colorText.isEmpty() ? QColor(255, 0, 0, 255) : MarkerGroupsProperties::stringToColor(colorText);
                const int width = MarkerGroupsProperties::lineWidthOf(widthText);
                const bool labels = fieldText(*feature, nameAt + 4) != QLatin1String("Hide");
                addGroup = [this, group, color, width, labels] { m_groups.addMarkerGroup(group, color, width, labels); };
                m.SetGroup(group);
            }
            if (name.isEmpty())
                name = QStringLiteral("%1 - %2").arg(layerName).arg(++unnamed);
            m.SetName(name);
            const OGRGeometry* geometry = feature->GetGeometryRef();
            if (!geometry) {
                qWarning() << "no geometry\n";
                continue;
            }
            m.SetType(geometry->getGeometryType());
            if (wkbFlatten(geometry->getGeometryType()) == wkbPolygon && !geometry->toPolygon()->getExteriorRing())
                continue;
            bool unsupported = false;
            forEachVertex(*geometry, unsupported, [&](double x, double y, double z) {
                if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
                    ++nonFinite;
                    return true;
                }
                m.AddCoords(double3(x, y, z)); // absolute until placed (readerResult)
                return true;
            });
            if (unsupported)
                emit statusError(unsupportedText(geometry->getGeometryType()));
            if (addGroup)
                addGroup();
            markers << m;
        }
    }
    return readerResult(std::move(markers), filename, nonFinite, renamedGroups, QStringList(), errInfo);
}

// --- KML ---

TevStatus MarkersList::SaveKML(const QString& filename, QString& errInfo)
{
    if (!m_coords.isCSActive()) {
        m_notifier.showMessage(
            MessageKind::Information, tr("Information"),
            tr("There is no active coordinate system defined.\nExporting markers to KML requires active coordinate system."));
        return tvError;
    }
    if (havePoint25Marker() > 0
        && !ask(tr("dZ markers will be saved into KML format as point markers.\nDo you want to continue?")))
        return tvError;
    const GdalMessagesToLog quiet;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("KML");
    if (!driver) {
        errInfo = QStringLiteral("KML") + QStringLiteral(" driver not available.");
        return tvError;
    }
    // Written into memory, then through the one writer: the KML driver reports no write that
    // fails, so it never writes the user's file itself.
    const MemoryFolder memory;
    const std::string inMemory = memory.file(QStringLiteral("markers.kml"));
    {
        const char* options[] = {"AltitudeMode=absolute", nullptr};
        DatasetPtr ds(driver->Create(inMemory.c_str(), 0, 0, 0, GDT_Unknown, const_cast<char**>(options)));
        if (!ds) {
            errInfo = QStringLiteral("Creation of output file failed.\n");
            return tvError;
        }
        const KindLayer* order[] = {&kKinds[0], &kKinds[1], &kKinds[2], &kKinds[3]};
        const MarkerWriteContext ctx = context();
        for (const KindLayer* kind : order) {
            QList<const Marker*> markers;
            for (const Marker* m : m_markers)
                if ((m->*kind->is)() && m->hasVerticesForKind())
                    markers << m;
            if (markers.isEmpty())
                continue;
            const char* layerName = kind == &kKinds[3] ? "_dZ" : kind->layerName;
            OGRLayer* layer = ds->CreateLayer(layerName, nullptr, kind->type, nullptr);
            if (!layer) {
                errInfo = QString::fromLatin1(kind->kmlLayerError);
                return tvError;
            }
            if (!createFields(layer, errInfo))
                return tvError;
            for (const Marker* m : markers)
                if ((m->*kind->write)(layer, errInfo, ctx, 4326) != tvSuccess)
                    return tvError;
        }
        CPLErrorReset();
        ds.reset();
        if (CPLGetLastErrorType() >= CE_Failure) {
            errInfo = QStringLiteral("Creation of output file failed.\n");
            return tvError;
        }
    }
    return writeText(filename, memory.take("markers.kml"), kmlNameReport(), errInfo);
}

// KML keeps a name's line feeds, but not what kmlReadBack drops.
QStringList MarkersList::kmlNameReport() const
{
    QStringList changed;
    for (const Marker* m : m_markers)
        if (m->hasVerticesForKind() && kmlReadBack(m->GetName()) != m->GetName())
            changed << m->GetName();
    if (changed.isEmpty())
        return {};
    return {tr("KML gives names back without the blanks at their start and with line feeds for their carriage "
               "returns: %1")
                .arg(statusNames(changed))};
}

TevStatus MarkersList::LoadKML(const QString& filename, QString& errInfo)
{
    if (!m_coords.isCSActive()) {
        m_notifier.showMessage(
            MessageKind::Information, tr("Information"),
            tr("There is no active coordinate system defined.\nReading KML requires transformation from EPSG:4326: "
               "%1 is not read. Choose a system in Tools > Select coordinate system, then load the file again.")
                .arg(LocalPath::shownText(filename)));
        return tvError;
    }
    QString why;
    DatasetPtr ds = openForReading(filename, why);
    if (!ds) {
        errInfo = QStringLiteral("Open failed. ") + why;
        return tvError;
    }
    QList<Marker> markers;
    int nonFinite = 0;
    for (int l = 0; l < ds->GetLayerCount(); ++l) {
        OGRLayer* layer = ds->GetLayer(l);
        if (!layer)
            continue;
        const QString layerName = QString::fromUtf8(layer->GetName());
        int unnamed = 0;
        layer->ResetReading();
        const int nameAt = nameField(layer->GetLayerDefn(), 1, {QStringLiteral("Name")});
        while (FeaturePtr feature{layer->GetNextFeature()}) {
            Marker m;
            m.SetVisible(true);
            QString name = fieldText(*feature, nameAt);
            if (name.isEmpty())
                name = QStringLiteral("%1 - %2").arg(layerName).arg(++unnamed);
            m.SetName(name);
            const OGRGeometry* geometry = feature->GetGeometryRef();
            if (!geometry) {
                qWarning() << "no geometry\n";
                markers << m;
                continue;
            }
            m.SetType(geometry->getGeometryType());
            bool unsupported = false;
            const bool kept = forEachVertex(*geometry, unsupported, [&](double x, double y, double z) {
                if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
                    ++nonFinite;
                    return true;
                }
                if (!ValidWGSCoords(x, y))
                    return false;
                double gx = 0, gy = 0;
                if (!m_coords.coordsFromExternal(x, y, 4326, &gx, &gy)) {
                    qWarning() << "Error transforming coordinates" << x << y;
                    return false;
                }
                m.AddCoords(double3(gx, gy, z)); // absolute until placed (readerResult)
                return true;
            });
            if (!kept)
                continue;
            if (unsupported)
                emit statusError(unsupportedText(geometry->getGeometryType()));
            markers << m;
        }
    }
    return readerResult(std::move(markers), filename, nonFinite, false, QStringList(), errInfo);
}
