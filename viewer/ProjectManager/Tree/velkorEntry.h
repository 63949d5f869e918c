#pragma once
// One opened file under a file group (point clouds, server downloads, rasters). It shows
// the list entry at its row: column 0 its display name ("[waiting]" and the file name
// until the panel reports the file loaded, then its full path), column 1 the full path,
// column 2 its visibility in the views as a check state (a cloud shown in some views only
// is partly checked). Until it is ready it ignores visibility changes. GUI thread only.
#include "ProjectManager/Tree/node.h"
#include "Settings/ProjectModel.h"
#include "Tools/OriginDecider.h"

#include <optional>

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
    // A raster's reason for not being read; empty again once it is read or read anew.
    // `words`: what the tree says after the name (empty: "conversion failed"). A cloud's or a
    // server download's reason is its project row's (appstate.project): its node shows it.
    void setFailure(const QString& reason, const QString& words = QString())
    {
        m_failure = reason;
        m_failureWords = words;
    }
    // Why it is not read: a cloud's or download's row missing or failed in the project, a
    // raster's failure; empty otherwise.
    QString failure();
    // What the tree says after the name, and the reason as its tool tip.
    Trouble trouble() override;

    // What the panel waits for on a raster's row: it leaves with the row, by whichever way the
    // row goes. A cloud's and a download's waits live on their project rows.
    struct Waits {
        bool framesWhenPlaced = false; // a raster that was the only data: framed once placed
        OriginClaim origin;       // a raster's claim to the global origin (a cloud's own is its file's)
    };
    Waits& waits() { return m_waits; }
    const Waits& waits() const { return m_waits; }

private:
    // The project row this node shows, for a cloud's or a download's node.
    std::optional<SProjectRow> projectRow();
    // Moves the shared proxy to row r: the entry there, null when the list has none.
    ListEntry* entryAt(int r);

    bool isReady = false;
    bool isLoaded = false;
    ProxyEntry* entryData = nullptr;
    QString m_failure;
    QString m_failureWords;
    Waits m_waits;
};
