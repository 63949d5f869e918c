#pragma once
// One opened file under a file group (point clouds, server downloads, rasters). It shows
// the list entry at its row: column 0 its display name ("[waiting]" and the file name
// until the panel reports the file loaded, then its full path), column 1 the full path,
// column 2 its visibility in the views as a check state (a cloud shown in some views only
// is partly checked). Until it is ready it ignores visibility changes. GUI thread only.
#include "ProjectManager/Tree/node.h"
#include "Tools/OriginDecider.h"

class ListEntry;
class ProxyEntries;
class ProxyEntry;

class velkorEntry : public node {
    Q_OBJECT
public:
    enum columnType { nameCol = 0, pureNameCol = 1, visCol = 2 };

    velkorEntry(const QString& nm, node* parent, treeModel* mod);

    void setProxyData(ProxyEntry* ent) { entryData = ent; }
    // Binds the shared proxy to the list of the group's list proxy.
    void setEntryData(ProxyEntries* tmpData);
    void setReady(bool value) { isReady = value; }
    bool ready() const { return isReady; }
    bool loaded() const { return isLoaded; }

    // Whether the cloud's cache header exists: <cache>/<h first 4>/<h>.hdr, h being the MD5
    // of the path's 8-bit (Windows-1250) form.
    static bool isInCache(const QString& entryName);

    QVariant data(int column) override;
    bool setData(int column, const QVariant& value) override;
    // full path, VisibleState number
    QList<QVariant> getFullData() override;
    // name and entry name from entry 0, visibility from entry visCol
    void setFullData(QList<QVariant> params) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    void removeChild(int) override {}
    int columnCount() override { return 3; }
    int childCount() override { return 0; }
    QString getType() override { return "velkor_entry"; }
    bool hasPureName() override { return true; }
    // A histogram result (.hist) lies beside the cache header.
    bool hasHistogram() override;
    // The cloud's classes were edited and not saved.
    bool hasChanged() override;
    QPixmap getIcon() override;
    bool getBoundingBox(SDoubleBBox& bbox) override;
    commonDelegate* getDelegate(QWidget* parent) override;
    // Why its conversion failed; empty again once it is converted or converting anew.
    // `words`: what the tree says after the name (empty: "conversion failed").
    void setFailure(const QString& reason, const QString& words = QString())
    {
        m_failure = reason;
        m_failureWords = words;
    }
    QString failure() const { return m_failure; }
    // "conversion failed" and the reason, after a failed conversion.
    Trouble trouble() override;

    // What the panel waits for on this row: it leaves with the row, by whichever way the row
    // goes (removed, failed and removed, the project cleared or replaced).
    struct Waits {
        bool asked = false;       // a cloud asked for by name (the command line, a project) since the tree was cleared
        bool unread = false;      // listed without being read (its file was missing): read when opened again
        bool framesAgain = false; // the views' first framing frames again once it is ready
        bool keepsCamera = false; // of a project with cameras: keeps the camera once ready, frames nothing
        bool framesWhenPlaced = false; // a raster that was the only data: framed once placed
        OriginClaim origin;       // a raster's claim to the global origin (a cloud's own is its file's)
    };
    Waits& waits() { return m_waits; }
    const Waits& waits() const { return m_waits; }

private:
    // Moves the shared proxy to row r: the entry there, null when the list has none.
    ListEntry* entryAt(int r);

    bool isReady = false;
    bool isLoaded = false;
    ProxyEntry* entryData = nullptr;
    QString m_failure;
    QString m_failureWords;
    Waits m_waits;
};
