#pragma once
// The registry of the markers known to the program: it hands out their ids, finds and
// deletes them, counts them by kind, makes the thirteen marker actions of the main window,
// and reads and writes marker files by their extension: ESRI Shapefile sets ("shp"), KML
// ("kml", in EPSG:4326), the marker text format ("txt") and the XYZ list ("xyz", write only).
// Readers hand their markers to the sink (IMarkerSink), which registers them here; Load
// measures its result by the growth of the list. Short-lived lists of copies are made to
// save a selection. The list owns its markers. GUI thread only.
#include "Common/BaseClass.h"
#include "Markers/Marker.h"
#include "Tools/OriginDecider.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CoordsysInfo;
class IMarkerSink;
class INotifier;
class MarkerGroupsProperties;
class QAction;
class QIcon;

class MarkersList : public QObject {
    Q_OBJECT
public:
    // A yes/no question to the user (title, text); answers true for Yes.
    using Question = std::function<bool(const QString& title, const QString& text)>;
    // Whether the project lists clouds, downloads or images: a load without them zooms to
    // all afterwards.
    using HasData = std::function<bool()>;

    MarkersList(MarkerGroupsProperties& groups, CoordsysInfo& coords, INotifier& notifier);
    ~MarkersList() override;
    MarkersList(const MarkersList&) = delete;
    MarkersList& operator=(const MarkersList&) = delete;

    void setSink(IMarkerSink* sink) { m_sink = sink; }
    void setQuestion(Question question) { m_question = std::move(question); }
    // Lists of copies made to save a selection ask the user what the main list asks.
    const Question& question() const { return m_question; }
    void setHasData(HasData hasData) { m_hasData = std::move(hasData); }

    // The thirteen actions, parented to this list; `icon` gives the icon of a resource path.
    void CreateActions(const std::function<QIcon(const QString&)>& icon);
    QList<QAction*> actions() const;

    // Takes ownership, gives the next id (1 on a fresh or emptied list) and returns it.
    Marker* AddMarker(Marker* mrk);
    unsigned int getCount() const { return unsigned(m_markers.size()); }
    Marker* getMarkerPtr(int index) const;
    Marker* getMarkerById(unsigned long id) const;
    int GetMarkerIndex(const QString& name) const;
    // By index: a valid index destroys the marker; an empty list then numbers from 1 again.
    void deleteMarker(int index);
    // By pointer: destroys a listed marker; ids go on.
    void deleteMarker(Marker* marker);
    // Destroys every marker; ids go on.
    void DeleteAll();

    int havePointMarker() const;
    int haveLineStringMarker() const;
    int havePolygonMarker() const;
    int havePoint25Marker() const;

    // tvError when nothing was added; tvSuccessWithInfo when markers were read but some
    // parts were skipped (errInfo says which). Markers that wait for the items opened before
    // the file to decide the global origin are added once it is decided (the status line says
    // so); the result is that of the read.
    TevStatus Load(const QString& filename, QString& errInfo);
    // Files read whose markers wait for the origin; dropped (their markers never added) when
    // the project they were opened in is cleared.
    bool isWaiting(const QString& filename) const;
    void dropWaiting();
    TevStatus Save(const QString& filename, QString& errInfo);
    // The files the last Save wrote: a Shapefile set names one ".shp" file per kind.
    QStringList writtenFiles() const { return m_written; }

    // "points" etc. inserted before the extension: absolute directory, "/", complete base
    // name, suffix, ".", extension.
    static void addSuffix(QString& filename, const QString& suffix);
    // False for a geographic position within 0.00001 of (0, 0): an empty or broken record.
    static bool ValidWGSCoords(double px, double py);

    QAction* ActionPlacePointMarker = nullptr;
    QAction* ActionPlaceLineMarker = nullptr;
    QAction* ActionPlaceShapeMarker = nullptr;
    QAction* ActionPlaceCircleMarker = nullptr;
    QAction* ActionPlaceDzMarker = nullptr;
    QAction* ActionDeleteMarker = nullptr;
    QAction* ActionRenameMarker = nullptr;
    QAction* ActionRenameMarkerFromList = nullptr;
    QAction* ActionDeleteMarkerFromList = nullptr;
    QAction* ActionDeleteAllMarkers = nullptr;
    QAction* ActionLoadMarkers = nullptr;
    QAction* ActionSaveMarkers = nullptr;
    QAction* ActionSortMarkers = nullptr;

signals:
    void statusInfo(QString info, MessageLevel lv);
    void statusWarning(QString info);
    void statusError(QString info);
    void statusSuccess(QString info);
    void zoomToAll();

private:
    TevStatus SaveSHP(const QString& filename, QString& errInfo);
    TevStatus LoadSHP(const QString& filename, QString& errInfo);
    TevStatus SaveKML(const QString& filename, QString& errInfo);
    TevStatus LoadKML(const QString& filename, QString& errInfo);
    TevStatus SaveTXT(const QString& filename, QString& errInfo);
    TevStatus SaveXYZ(const QString& filename, QString& errInfo);
    TevStatus LoadTXT(const QString& filename, QString& errInfo);
    TevStatus writeText(const QString& filename, const QByteArray& bytes, const QStringList& report,
                        QString& errInfo);
    // The most a KML or text marker file may hold: some million vertices. These formats are
    // read whole, on the GUI thread; a larger file is no marker file.
    static constexpr qint64 kMaxMarkerFileBytes = 64 * 1024 * 1024;
    // Why a marker file is not read (its suffix names no format, it is no regular file, or it
    // is too large), naming it; empty when it may be read. The file is looked at, not opened:
    // a pipe's open would wait for a writer.
    static QString readRefusal(const QString& filename);
    static QString tooLargeText(const QString& filename, qint64 size);
    bool ask(const QString& text);
    MarkerWriteContext context() { return MarkerWriteContext{m_groups, m_coords}; }
    // Markers short of the vertices of their kind are not written; their names, for the
    // writer's report.
    QStringList markersShortOfVertices() const;
    // A writer's result: tvSuccess, or tvSuccessWithInfo with the report and the markers
    // left out for want of vertices in errInfo.
    TevStatus writerResult(QStringList report, QString& errInfo) const;
    // Hands a reader's markers to the sink and gives the reader's result: the groups renamed,
    // the vertices skipped and the reader's own report are reported. An area whose ring the
    // file left open is closed first.
    TevStatus readerResult(QList<Marker> markers, const QString& filename, int nonFinite, bool renamedGroups,
                           QStringList report, QString& errInfo);
    // Markers read in absolute coordinates, made relative to the decided origin and handed to
    // the sink.
    void handOver(QList<Marker> markers, const QString& filename);
    struct WaitingFile {
        QString filename;
        OriginClaim claim;
    };
    // Names as a report in the status line shows them: each quoted, on one line as the text
    // format saves it, the list cut after its first ten.
    static QString statusNames(const QStringList& names);
    // The items joined by ", ", the list cut after its first ten.
    static QString listForStatus(const QStringList& items);
    // The names of the markers a KML file would give back otherwise, as the report says it.
    QStringList kmlNameReport() const;

    unsigned long lastId = 0;
    std::vector<Marker*> m_markers;
    MarkerGroupsProperties& m_groups;
    CoordsysInfo& m_coords;
    INotifier& m_notifier;
    IMarkerSink* m_sink = nullptr;
    Question m_question;
    HasData m_hasData;
    QStringList m_written;
    std::vector<std::shared_ptr<WaitingFile>> m_waiting;
};
