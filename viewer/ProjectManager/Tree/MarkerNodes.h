#pragma once
// The Markers branch of the project tree: the Markers group (velkorMarkers), under it one
// node per marker file (the path a file was loaded from, or "Cache" for the markers of no
// file), under each file one node per marker group (velkorMarkersFile serves both levels),
// and under each group one node per marker (velkorMarker), which points at its marker in the
// marker list. The Markers group is the only node that adds markers to the list and
// destroys them. Counts ("Cache(1/3)": visible children over children) are computed when
// shown. Every change to the markers or their visibility ends with markersChanged(), on
// which the views rebuild their marker overlay; a batch of additions announces its rows and
// the change once, at its end. Nodes are told apart by their class and place, never by
// their text. GUI thread only.
#include "ProjectManager/Tree/node.h"

#include <QModelIndex>
#include <QVector>

#include <functional>

class Marker;
class MarkersList;
class velkorMarker;
class velkorMarkers;

class velkorMarkersFile : public node {
    Q_OBJECT
public:
    explicit velkorMarkersFile(const QString& groupName, node* parent = nullptr, treeModel* mod = nullptr);

    QVariant data(int column) override;
    // nameCol renames; visCol passes the state to every marker below, with one change
    // announced at the end.
    bool setData(int column, const QVariant& value) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    // A group or marker node taken out through the model (the panel's remove): the markers
    // below it are deleted with it.
    void removeChild(int index) override;
    // The union of the visible markers' boxes below.
    bool getBoundingBox(SDoubleBBox& bbox) override;

    QString getGroupName() const { return groupName; }
    bool isFileNode() const;
    // A marker file's node: its markers were changed after the file was read (renamed,
    // deleted), so they are no longer what the file holds and the project keeps them itself.
    bool isEdited() const { return m_edited; }
    // ...and the project file does not hold that change yet.
    bool hasEditNotKept() const { return m_editNotKept; }
    void setEdited(bool edited, bool keptByProject)
    {
        m_edited = edited;
        m_editNotKept = edited && !keptByProject;
    }
    // A marker file a project lists that could not be read: the node stays, empty, saying
    // why, until the user removes it or its markers come (an empty reason: read).
    void setUnread(const QString& words, const QString& reason)
    {
        m_unreadWords = words;
        m_unread = reason;
    }
    bool isUnread() const { return !m_unread.isEmpty(); }
    Trouble trouble() override;
    // The markers of no file ("Cache") changed: only the project keeps them, and it does not
    // hold the change yet.
    void setChangeNotKept() { m_editNotKept = true; }
    velkorMarkers* markersNode() const;
    // A group node under this file, announced.
    velkorMarkersFile* addGroupNode(const QString& name);
    // A marker node for the marker, which becomes visible. In batch mode the row waits for
    // flushBatch() to be announced.
    void addMarkerNode(Marker* marker, bool isLongOp);
    // Announces the rows added in batch mode; true when there were any.
    bool flushBatch();
    // Takes the marker's node out (announced); the marker is not touched.
    bool removeMarkerNode(Marker* marker);
    velkorMarkersFile* getGroupMarker(const QString& name) const;
    // A file node: the markers of all its groups; a group node: its markers.
    QVector<Marker*> getMarkers() const;
    QVector<Marker*> getMarkersFromGroup() const;
    // A group node: its markers ordered by lower-case name, equal names keeping their order.
    void sortAlphabetically();
    void sortAlphabeticallyGroups();

private:
    QString groupName;
    QList<velkorMarker*> pending; // batch rows not yet announced
    bool m_edited = false;
    bool m_editNotKept = false;
    QString m_unreadWords;
    QString m_unread;
};

class velkorMarker : public node {
    Q_OBJECT
public:
    velkorMarker(const QString& nm, node* parent, treeModel* mod);

    QVariant data(int column) override;
    // nameCol renames the marker; visCol shows or hides it.
    bool setData(int column, const QVariant& value) override;
    QList<QVariant> getFullData() override { return {}; }
    void setFullData(QList<QVariant>) override {}
    QMenu* createMenu(QWidget* parentWindow) override;
    void addChild(node*) override {}
    void removeChild(int) override {}
    int columnCount() override { return 3; }
    int childCount() override { return 0; }
    QString getType() override { return "velkor_marker"; }
    void customAction(QString action) override;
    QPixmap getIcon() override;
    bool getBoundingBox(SDoubleBBox& bbox) override;
    commonDelegate* getDelegate(QWidget* parent) override;

    void setMarkerData(Marker* marker) { markerData = marker; }
    Marker* getMarkerData() const { return markerData; }
    void setLongOp(bool on) { isLongOp = on; }

private:
    bool isLongOp = false;
    Marker* markerData = nullptr;
};

class velkorMarkers : public node {
    Q_OBJECT
public:
    velkorMarkers(const QString& nm, node* parent, treeModel* mod);

    void setMarkerList(MarkersList* list) { markersList = list; }
    MarkersList* getMarkerList() const { return markersList; }
    // Runs after everything was removed: the defined groups come back under "Cache" and the
    // placement dialogs count from 1 again.
    void setAfterRemoveAll(std::function<void()> after) { m_afterRemoveAll = std::move(after); }

    QVariant data(int column) override;
    bool setData(int column, const QVariant& value) override;
    QList<QVariant> getFullData() override { return {name, isVisible}; }
    void setFullData(QList<QVariant> params) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    void addChild(node*) override {}
    // A file node taken out through the model (the panel's remove): its markers are deleted
    // with it, so that nothing is left drawn that no node stands for.
    void removeChild(int index) override;
    int columnCount() override { return 3; }
    QString getType() override { return "velkor_markers"; }
    void customAction(QString action) override;
    commonDelegate* getDelegate(QWidget* parent) override;

    bool hasFileWithName(const QString& name) const { return getMarkersFileByName(name) != nullptr; }
    bool hasFileGroupWithName(const QString& name, const QString& groupName) const;
    velkorMarkersFile* createFileWithName(const QString& name);
    bool addGroupToFile(const QString& fileName, const QString& groupName);
    // The list takes the marker (and gives it its id); its node goes under the group, which
    // must exist.
    bool addMarkerToFile(const QString& fileName, const QString& groupName, Marker* marker, bool isLongOp = false);
    // Announces the rows of a batch; the caller announces the change.
    void endBatch();
    // Its node out, the marker destroyed, views redrawn. A file emptied so keeps its node,
    // edited: the deletion is a change of the file that only the project can keep, and the
    // node is what holds it (a file's node goes only when the user removes the file).
    void removeMarker(Marker* marker);
    // The group's markers destroyed, its node out; its file keeps its node, edited, as above.
    void removeGroup(velkorMarkersFile* groupNode);
    void removeAll();
    void sortAlphabetically();
    QModelIndex getMarkersFileIndex(const QString& name) const;
    QVector<Marker*> getMarkers() const;
    QStringList getMarkerFiles() const;
    QList<Marker*> getUnsavedMarkers() const;
    velkorMarkersFile* getMarkersFileByName(const QString& name) const;
    // Whether any file still has a group node of that name.
    bool hasGroupAnywhere(const QString& groupName) const;

    // A change to the markers at or below `n` (a file, group or marker node), or to `marker`:
    // a marker file's node becomes edited, its change not yet kept by the project. The
    // markers of no file ("Cache") are the project's own and always kept with it.
    void nodeEdited(node* n);
    void markerEdited(const Marker* marker);
    // The marker files whose edits the project file does not hold yet.
    QStringList filesWithEditsNotKept() const;
    // The markers of no file were placed, renamed or deleted since the project held them.
    bool ownMarkersChangedNotKept() const;
    // The groups renamed since the project held the markers ("old → new"), in order.
    QStringList groupsRenamedNotKept() const { return m_renamedGroups; }
    // A group node took a new name (its markers have it): an edit of its file.
    void groupRenamed(velkorMarkersFile* group, const QString& before);
    // The project file was written with every marker as it is now.
    void editsKept();
    // `markers` were written to `path`: when they are all of the markers of the file read from
    // there, the file holds them again, edits included; when not, that file's markers are no
    // longer what it holds (edited, the change not kept yet), so that they are not lost.
    void markersSavedTo(const QString& path, const QVector<Marker*>& markers);

    // The node kinds of this branch, by place.
    bool isFileNode(const node* n) const { return n && n->parentNode == this; }
    bool isGroupNode(const node* n) const { return n && n->parentNode && isFileNode(n->parentNode); }
    bool isMarkerNode(const node* n) const { return n && n->parentNode && isGroupNode(n->parentNode); }
    // Tells the views (and the panel) that markers or their visibility changed.
    void notifyChanged() { emit markersChanged(); }
    // The counts of this node, the file and the group on the way to `n` are shown anew.
    void refreshCounts(node* n);

signals:
    void markersChanged();
    void redrawRequested();
    // A marker group renamed in the tree: its look goes with it.
    void groupNameChanged(const QString& before, const QString& after);

private:
    MarkersList* markersList = nullptr;
    std::function<void()> m_afterRemoveAll;
    QStringList m_renamedGroups;
};
