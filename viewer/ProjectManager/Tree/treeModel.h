#pragma once
// The item model of the project panel's tree: an invisible root with the fixed groups
// (point clouds, server downloads, rasters, server connections, WMS sources, the markers,
// the mission),
// each bound to its data list, and one child per item. Only column 0 is shown: the name
// with its icon and a tri-state check box for the visibility, and after it what keeps the
// item from working (node::trouble), whose reason is the row's tool tip. Nodes change the tree's
// shape through the begin/end calls below, so that views and the model stay in step.
// GUI thread only.
#include "ProjectManager/Tree/ProjectTreeLists.h"

#include <QAbstractItemModel>
#include <QMap>

class IProjectTreeHost;
class MissionGroupNode;
class ModelListNode;
class VexalServerEntries;
class node;
class velkorEntries;
class velkorMarkers;
class velkorSrcList;

class treeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    treeModel(IProjectTreeHost& host, const ProjectTreeLists& lists, QObject* parent = nullptr);
    // Destroys the whole tree.
    ~treeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, node* parent) const;
    QModelIndex parent(const QModelIndex& index) const override;
    // Only column 0 has children.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Emits somethingChanged() first, whatever follows. Edit role: the node's column;
    // check-state role: the node's visibility (only Qt::Checked is true).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The index's node; the root for an invalid index.
    node* getItem(const QModelIndex& index) const;
    node* getRoot() const { return rootNode; }
    // Removes the node's row through its parent group; false for a group or the root.
    bool removeChild(QModelIndex& index);
    // Removes the rows first..last of a group, announced as one range; false for the root or
    // rows it does not have.
    bool removeChildren(node* parent, int first, int last);
    void changesInModel(QModelIndex& begin, QModelIndex& end);
    void viewVisibilityChanged(QMap<int, QString> a_ViewState);
    void emitSomChanged();
    bool isAnyCloudLoaded();
    // A server download runs (the connection list's flag); false without a list.
    bool isServerDownloading() const;

    IProjectTreeHost& host() const { return m_host; }
    const ProjectTreeLists& lists() const { return m_lists; }

    // For the nodes: the index of a node (invalid for the root), row announcements, and
    // change reports that stay within the columns the parent has.
    QModelIndex indexOf(node* n, int column = 0) const;
    void beginInsertChildren(node* parent, int first, int last);
    void endInsertChildren() { endInsertRows(); }
    void beginRemoveChildren(node* parent, int first, int last);
    void endRemoveChildren() { endRemoveRows(); }
    void reportRowChanged(node* n);
    void reportChildrenChanged(node* parent);

    velkorEntries* lasEntries;
    velkorEntries* ImgEntries;
    velkorEntries* dwnEntries;
    ModelListNode* modelNode;
    velkorSrcList* WmsEntries;
    VexalServerEntries* QSCEntries;
    // The markers' files, groups and markers.
    velkorMarkers* marker;
    // The parent of the mission node; present before any mission is loaded.
    MissionGroupNode* missions;
    node* rootNode;

signals:
    void somethingChanged();
    void viewsChanged(QMap<int, QString> a_ViewState);

public slots:
    void itemClicked(QModelIndex id);

private:
    IProjectTreeHost& m_host;
    ProjectTreeLists m_lists;
};
