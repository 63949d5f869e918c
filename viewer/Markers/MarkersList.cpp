/*
 * Keeps the markers in a vector of owned pointers and directs the reading and writing of marker
 * files. Load and Save pick the format by the extension, in any letter case. A reader's result
 * passes through readerResult, which offers the file's first vertex as the global origin and
 * either hands the markers over at once or keeps them waiting until the origin is decided;
 * handOver then makes them relative to it and gives them to the sink. The sink must be set before
 * loading, or the markers read are dropped.
 */
#include "Markers/MarkersList.h"

#include "Common/LocalPath.h"
#include "Common/INotifier.h"
#include "Common/RegularFile.h"
#include "Markers/IMarkerSink.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Tools/CoordsysInfo.h"

#include "fileio/SafeFileWriter.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>
#include <cmath>

MarkersList::MarkersList(MarkerGroupsProperties& groups, CoordsysInfo& coords, INotifier& notifier)
    : m_groups(groups), m_coords(coords), m_notifier(notifier)
{
}

// Markers have no QObject parent to free them here, so they are deleted by hand; the actions go as
// children of this object.
MarkersList::~MarkersList()
{
    for (Marker* m : m_markers)
        delete m;
}

void MarkersList::CreateActions(const std::function<QIcon(const QString&)>& icon)
{
    // Each row refers to the member pointer itself, so the loop below fills the members.
    // QT_TR_NOOP only marks the texts for translation; tr() translates them when the action is
    // made.
    struct Made {
        QAction*& member;
        const char* text;
        const char* icon;
    };
    const Made made[] = {
        {ActionPlacePointMarker, QT_TR_NOOP("Place &point marker"), ":/icons/doc/tlo_ciemne/11_place-shape-marker.png"},
        {ActionPlaceLineMarker, QT_TR_NOOP("Place &line marker"), ":/icons/doc/tlo_ciemne/85-linear-marker.png"},
        {ActionPlaceShapeMarker, QT_TR_NOOP("Place &shape marker"), ":/icons/doc/tlo_ciemne/12_place-shape-marker.png"},
        {ActionPlaceCircleMarker, QT_TR_NOOP("Place &circle marker"),
         ":/icons/doc/tlo_ciemne/12-1_place-circle-marker.png"},
        {ActionPlaceDzMarker, QT_TR_NOOP("Place relative Z marker"),
         ":/icons/doc/tlo_ciemne/52_marker-wys-wzglednej.png"},
        {ActionDeleteMarker, QT_TR_NOOP("&Delete marker"), ":/icons/doc/tlo_ciemne/13_delete-marker.png"},
        {ActionRenameMarker, QT_TR_NOOP("&Rename marker"), ":/icons/doc/tlo_ciemne/75_rename-marker.png"},
        {ActionRenameMarkerFromList, QT_TR_NOOP("&Rename marker"), ":/icons/doc/tlo_ciemne/75_rename-marker.png"},
        {ActionDeleteMarkerFromList, QT_TR_NOOP("&Delete marker"),
         ":/icons/doc/tlo_ciemne/14_delete-marker-from-list.png"},
        {ActionDeleteAllMarkers, QT_TR_NOOP("Delete &all markers"), ":/icons/doc/tlo_ciemne/15_delete-all-markers.png"},
        {ActionLoadMarkers, QT_TR_NOOP("&Load markers"), ":/icons/doc/tlo_ciemne/16_load-markers.png"},
        {ActionSaveMarkers, QT_TR_NOOP("S&ave markers"), ":/icons/doc/tlo_ciemne/17_save-markers.png"},
        {ActionSortMarkers, QT_TR_NOOP("&Sort markers"), ":/icons/doc/tlo_ciemne/76_sort-markers.png"},
    };
    for (const Made& m : made) {
        const QString path = QString::fromLatin1(m.icon);
        m.member = new QAction(icon ? icon(path) : QIcon(path), tr(m.text), this);
    }
    ActionPlacePointMarker->setToolTip(tr("Place point marker"));
}

QList<QAction*> MarkersList::actions() const
{
    QList<QAction*> all{ActionPlacePointMarker, ActionPlaceLineMarker,      ActionPlaceShapeMarker,
                        ActionPlaceCircleMarker, ActionPlaceDzMarker,       ActionDeleteMarker,
                        ActionRenameMarker,     ActionRenameMarkerFromList, ActionDeleteMarkerFromList,
                        ActionDeleteAllMarkers, ActionLoadMarkers,          ActionSaveMarkers,
                        ActionSortMarkers};
    // Before CreateActions the members are null, and the list comes back empty.
    all.removeAll(nullptr);
    return all;
}

// The marker must not be null. An id it already carries is overwritten, so a copy put into another
// list is numbered by that list.
Marker* MarkersList::AddMarker(Marker* mrk)
{
    mrk->setId(++lastId);
    m_markers.push_back(mrk);
    return mrk;
}

// The index is a place in the vector, not an id: a deletion moves the markers behind it down by
// one. The pointer is valid until its marker is deleted.
Marker* MarkersList::getMarkerPtr(int index) const
{
    return index >= 0 && size_t(index) < m_markers.size() ? m_markers[size_t(index)] : nullptr;
}

Marker* MarkersList::getMarkerById(unsigned long id) const
{
    for (Marker* m : m_markers)
        if (m->getId() == id)
            return m;
    return nullptr;
}

// Names need not be unique: the first marker with the name wins, and -1 means none has it.
int MarkersList::GetMarkerIndex(const QString& name) const
{
    for (size_t i = 0; i < m_markers.size(); ++i)
        if (m_markers[i]->GetName() == name)
            return int(i);
    return -1;
}

void MarkersList::deleteMarker(int index)
{
    if (index >= 0 && size_t(index) < m_markers.size()) {
        delete m_markers[size_t(index)];
        m_markers.erase(m_markers.begin() + index);
    }
    // Tested even when the index was out of range: on an already empty list a call with -1 also
    // restarts the numbering. Ids can then repeat, so an id kept from before may name another
    // marker.
    if (m_markers.empty())
        lastId = 0;
}

void MarkersList::deleteMarker(Marker* marker)
{
    // Compares addresses without looking into the marker, so a pointer that is not listed is left
    // alone rather than deleted.
    const auto it = std::find(m_markers.begin(), m_markers.end(), marker);
    if (it == m_markers.end())
        return;
    delete *it;
    m_markers.erase(it);
}

// After markers 1 to 3 are destroyed this way, the next one added gets id 4.
void MarkersList::DeleteAll()
{
    for (Marker* m : m_markers)
        delete m;
    m_markers.clear();
}

// This and the three methods below return how many markers are of the kind, so the result also
// serves as a yes or no.
int MarkersList::havePointMarker() const
{
    return int(std::count_if(m_markers.begin(), m_markers.end(), [](Marker* m) { return m->IsPointMarker(); }));
}

int MarkersList::haveLineStringMarker() const
{
    return int(std::count_if(m_markers.begin(), m_markers.end(), [](Marker* m) { return m->IsLineStringMarker(); }));
}

int MarkersList::havePolygonMarker() const
{
    return int(std::count_if(m_markers.begin(), m_markers.end(), [](Marker* m) { return m->IsPolygonMarker(); }));
}

int MarkersList::havePoint25Marker() const
{
    return int(
        std::count_if(m_markers.begin(), m_markers.end(), [](Marker* m) { return m->IsMultiPoint25Marker(); }));
}

TevStatus MarkersList::Load(const QString& filename, QString& errInfo)
{
    if (!LocalPath::exists(filename)) {
        errInfo = QStringLiteral("File not exists");
        qDebug() << "MarkersList::Load - no such file" << filename;
        return tvError;
    }
    // Readers add markers through the sink, not through a return value, so growth from this count
    // tells what was loaded.
    const unsigned before = getCount();
    const QString ext = QFileInfo(filename).suffix().toLower();
    // Must come before readRefusal, which would otherwise refuse "xyz" as an unknown suffix. The
    // user is told by a message, and errInfo stays as it was.
    if (ext == QLatin1String("xyz")) {
        m_notifier.showMessage(MessageKind::Information, tr("Information"), tr("XYZ format is Write-Only."));
        return tvError;
    }
    errInfo = readRefusal(filename);
    if (!errInfo.isEmpty())
        return tvError;
    TevStatus result = tvError;
    if (ext == QLatin1String("shp"))
        result = LoadSHP(filename, errInfo);
    else if (ext == QLatin1String("kml"))
        result = LoadKML(filename, errInfo);
    else if (ext == QLatin1String("txt"))
        result = LoadTXT(filename, errInfo);
    // A waiting file has not added its markers yet; without this return the growth test below
    // would call it a failure.
    if (result != tvError && isWaiting(filename))
        return result;
    if (getCount() <= before) {
        if (errInfo.isEmpty())
            errInfo = tr("No marker was read from %1").arg(filename);
        return tvError;
    }
    // From 5 markers to 8 reports 3 loaded. A result with remarks (tvSuccessWithInfo) neither
    // reports here nor zooms. With no m_hasData set, the project counts as empty and the view
    // zooms.
    if (result == tvSuccess) {
        emit statusSuccess(tr("%1 marker(s) loaded").arg(getCount() - before));
        if (!m_hasData || !m_hasData())
            emit zoomToAll();
    }
    return result;
}

QString MarkersList::readRefusal(const QString& filename)
{
    const QString ext = QFileInfo(filename).suffix().toLower();
    if (ext != QLatin1String("shp") && ext != QLatin1String("kml") && ext != QLatin1String("txt"))
        return tr("Unable to open file: %1\nIts suffix names no marker file format that is read (.kml, .shp, .txt)")
            .arg(filename);
    // A text file is opened and bounded by its own reading (LoadTXT). KML and Shapefiles are
    // opened by GDAL: what is no regular file is refused before anything is said about their
    // coordinates; a Shapefile is read feature by feature through its index, KML whole.
    if (ext == QLatin1String("txt"))
        return QString();
    if (isPresentButNotAFile(filename))
        return notARegularFileText(filename);
    const qint64 size = QFileInfo(filename).size();
    // The limit itself is allowed: 67108864 bytes pass and one more is refused. Shapefiles have no
    // limit here.
    if (ext == QLatin1String("kml") && size > kMaxMarkerFileBytes)
        return tooLargeText(filename, size);
    return QString();
}

// Sizes are whole megabytes rounded down: 70000000 bytes are shown as 66 MB.
QString MarkersList::tooLargeText(const QString& filename, qint64 size)
{
    return tr("Unable to open file: %1\nAt %2 MB it is larger than a marker file may be (%3 MB)")
        .arg(filename)
        .arg(size / (1024 * 1024))
        .arg(kMaxMarkerFileBytes / (1024 * 1024));
}

TevStatus MarkersList::Save(const QString& filename, QString& errInfo)
{
    // Emptied first, so that after a failed save writtenFiles() does not name the files of the one
    // before.
    m_written.clear();
    const QString ext = QFileInfo(filename).suffix().toLower();
    // A suffix that matches no branch returns this tvError, with errInfo unchanged.
    TevStatus result = tvError;
    if (ext == QLatin1String("shp"))
        return SaveSHP(filename, errInfo); // names its files itself
    if (ext == QLatin1String("kml"))
        result = SaveKML(filename, errInfo);
    else if (ext == QLatin1String("txt"))
        result = SaveTXT(filename, errInfo);
    else if (ext == QLatin1String("xyz"))
        result = SaveXYZ(filename, errInfo);
    if (result != tvError)
        m_written << filename;
    return result;
}

// Only the last extension is split off: "/data/a.b.shp" with "_points" becomes
// "/data/a.b_points.shp". A relative name becomes absolute.
void MarkersList::addSuffix(QString& filename, const QString& suffix)
{
    const QFileInfo info(filename);
    filename = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + suffix + QLatin1Char('.')
        + info.suffix();
}

// Both values must be near zero to fail, so (0, 51) on the prime meridian is valid.
bool MarkersList::ValidWGSCoords(double px, double py)
{
    return !(std::fabs(px) < 0.00001 && std::fabs(py) < 0.00001);
}

// Without a question function the answer is no, so callers must treat no as the choice that needs
// no user.
bool MarkersList::ask(const QString& text)
{
    return m_question && m_question(tr("Information"), text);
}

QStringList MarkersList::markersShortOfVertices() const
{
    QStringList names;
    for (const Marker* m : m_markers) {
        // A marker of none of these four kinds is not reported, even if it has no vertices.
        const bool written = m->IsPointMarker() || m->IsLineStringMarker() || m->IsPolygonMarker()
            || m->IsMultiPoint25Marker();
        if (written && !m->hasVerticesForKind())
            names << m->GetName();
    }
    return names;
}

QString MarkersList::listForStatus(const QStringList& items)
{
    constexpr qsizetype kShown = 10;
    // Ten items are listed in full; twelve give the first ten "and 2 more".
    if (items.size() <= kShown)
        return items.join(QStringLiteral(", "));
    return tr("%1 and %2 more").arg(items.mid(0, kShown).join(QStringLiteral(", "))).arg(items.size() - kShown);
}

QString MarkersList::statusNames(const QStringList& names)
{
    QStringList shown;
    for (const QString& name : names)
        shown << QLatin1Char('"') + MarkerGroupsProperties::oneLine(name) + QLatin1Char('"');
    return listForStatus(shown);
}

void MarkersList::handOver(QList<Marker> markers, const QString& filename)
{
    // The origin is read at the moment of the call, so this must not run before it is decided.
    // With origin (500000, 200000, 100), a vertex at (500010, 200005, 103) becomes (10, 5, 3).
    const CVector3d origin = m_coords.GetOrigin();
    for (Marker& m : markers) {
        std::vector<double3> relative;
        relative.reserve(m.coords().size());
        for (const double3& c : m.coords())
            relative.emplace_back(c.getX() - origin.m_X, c.getY() - origin.m_Y, c.getZ() - origin.m_Z);
        m.setCordVector(relative);
        // Comes after setCordVector, so that the ring is closed on the relative vertices now held
        // by the marker.
        m.closeArea();
    }
    if (m_sink)
        m_sink->addMarkersList(markers, filename);
}

bool MarkersList::isWaiting(const QString& filename) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [&](const std::shared_ptr<WaitingFile>& w) { return w->filename == filename; });
}

// Frees the records, so the weak pointers held by the callbacks of readerResult expire and those
// callbacks return without adding anything.
void MarkersList::dropWaiting()
{
    m_waiting.clear();
}

// The report goes to the status line: one line, its parts joined by "; ".
TevStatus MarkersList::writerResult(QStringList report, QString& errInfo) const
{
    // Missing points alone are enough to turn a plain success into tvSuccessWithInfo. With nothing
    // to report, errInfo is left untouched.
    const QStringList shortOnes = markersShortOfVertices();
    if (!shortOnes.isEmpty())
        report << tr("Markers without the points of their kind, not written: %1").arg(statusNames(shortOnes));
    if (report.isEmpty())
        return tvSuccess;
    errInfo = report.join(QStringLiteral("; "));
    return tvSuccessWithInfo;
}

TevStatus MarkersList::readerResult(QList<Marker> markers, const QString& filename, int nonFinite,
                                    bool renamedGroups, QStringList report, QString& errInfo)
{
    // Has its own signal and does not enter the report, so renamed groups alone still count as
    // tvSuccess.
    if (renamedGroups)
        emit statusWarning(tr("Group names of %1 held \"|\" or line breaks; they were replaced by \"_\"").arg(filename));
    // The file's first vertex claims the origin in the order the file was opened; its markers
    // are kept relative to the origin once it is decided.
    OriginClaim claim = m_coords.origins().open();
    // One vertex stands for the whole file: the first of the first marker that has any. Markers
    // without vertices are passed over.
    for (const Marker& m : std::as_const(markers))
        if (m.GetCoordsNumber() > 0) {
            const double3& first = m.coords().front();
            claim.give(first.getX(), first.getY(), first.getZ());
            break;
        }
    if (!claim.hasGiven())
        claim.withdraw(); // nothing to place
    // Waits only while the claim is open and not yet placed; in other cases, a withdrawn claim
    // among them, the markers are handed over at once.
    if (claim.isOpen() && !claim.isPlaced()) {
        auto waiting = std::make_shared<WaitingFile>();
        waiting->filename = filename;
        m_waiting.push_back(waiting);
        // The callback keeps its own copy of the markers but only a weak pointer to the record: a
        // shared one would keep the record alive after dropWaiting and the markers would still be
        // added.
        claim.whenPlaced([this, markers, filename, weak = std::weak_ptr<WaitingFile>(waiting)] {
            if (weak.expired())
                return;
            std::erase(m_waiting, weak.lock());
            handOver(markers, filename);
            emit statusSuccess(tr("%1 marker(s) loaded").arg(markers.size()));
        });
        // Moved into the record so that the claim outlives this function and ends with the record.
        waiting->claim = std::move(claim);
        emit statusInfo(tr("The markers of %1 are shown once the items opened before them are placed").arg(filename),
                        mlInfo);
    } else {
        handOver(std::move(markers), filename);
    }
    // Skipped vertices do not stop the load: the markers have been handed over or are waiting by
    // now, and the result becomes tvSuccessWithInfo.
    if (nonFinite > 0)
        report << tr("%1: %2 vertices that are not finite numbers were skipped").arg(filename).arg(nonFinite);
    if (report.isEmpty())
        return tvSuccess;
    errInfo = report.join(QStringLiteral("; "));
    return tvSuccessWithInfo;
}
