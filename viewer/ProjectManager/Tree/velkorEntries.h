#pragma once
// A group of opened files ("Point Clouds", "Server downloads", "Raster data") over one of
// the application state's file lists: adds and removes files in the list together with
// their nodes, and switches all files on or off. GUI thread only.
#include "ProjectManager/Tree/ListGroupNode.h"

#include <QPair>
#include <QStringList>

#include <memory>

class ListEntries;
class ListEntry;
class ProxyEntries;
class ProxyEntry;
class velkorEntry;

class velkorEntries : public ListGroupNode {
    Q_OBJECT
public:
    velkorEntries(const QString& nm, node* parent, treeModel* mod);
    ~velkorEntries() override;

    void setSrcList(ListEntries* data);
    ProxyEntries* getDataList() { return dataList.get(); }

    // False when a file of that path is listed (nothing changes). Otherwise the entry is
    // appended, hidden, and gets a node named "[waiting]" and the file name; the group
    // recounts.
    bool addChild(ListEntry* child);
    // A new list entry named like `child` (which is not inserted), with its node.
    void addChild(node* child) override;
    // Removes (destroys) the entry at `index` with its node, then recounts.
    void removeChild(int index) override;
    // The same for the entries first..last together.
    void removeChildren(int first, int last) override;
    velkorEntry* child(int index) const;

    bool isOnList(ListEntry* child);
    // Whether a listed file has exactly this path (compared cleaned, case-sensitive).
    bool isOnList(const QString& fileName);
    // The first row whose full path is `path` (as given), or -1; found in one step.
    int rowOf(const QString& path) const;
    bool isEmpty();
    // Adds the files whose cache exists, opens them from it and marks them ready under
    // their full paths; listed files are skipped.
    void multiAdd(QStringList& entries);
    // The paths of `entries` whose cache header exists, in order.
    QStringList cashedList(QStringList& entries);
    bool getListRange(double& min, double& max);
    bool getListElevation(double& min, double& max);
    // (files shown or hidden at least once since they were ready, files)
    QPair<int, int> getFullyLoaded();

    // visCol: every file follows; when the group was partly checked and a file cannot
    // follow (not ready yet), all files take the opposite value.
    bool setData(int column, const QVariant& value) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    QString getType() override { return "velkor_listEntries"; }
    commonDelegate* getDelegate(QWidget* parent) override;

protected:
    int listSize() override;
    node* createItemNode() override;

private:
    velkorEntry* newFileNode(const QString& displayName);

    std::unique_ptr<ProxyEntries> dataList;
    std::unique_ptr<ProxyEntry> tmpSrc;
};
