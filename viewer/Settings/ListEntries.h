#pragma once
// A list of opened files (point clouds, rasters or server downloads) with the signals
// through which views and panels learn of new and removed entries, visibility, the class
// set and the lowest elevation. Owns its entries. GUI thread only: the project tree's
// proxies hold their own mutex around each call.
#include "Settings/ListEntry.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVector>

class ListEntries : public QObject {
    Q_OBJECT
public:
    explicit ListEntries(QObject* parent = nullptr);
    ~ListEntries() override;

    int count() const { return int(entries.size()); }
    int GetEntriesNumber() const { return count(); }
    bool IsOnList(const ListEntry* e) const;
    // Takes ownership and returns true when the path is new; otherwise reloads the listed
    // entry of that path and returns false, leaving `e` with the caller.
    bool Add(ListEntry* e);
    void Remove(int index);
    // The entries first..last are hidden (visibleChanged for each one shown) and removed
    // (destroyed), with one minZChanged, classSetChanged and countChanged for all of them.
    void hideAndRemove(int first, int last);
    ListEntry* getListEntry(int id) const { return entries.at(id); }
    ListEntry* getListEntry(const QString& e) const;
    // The position of the first entry of that path; -1 when none.
    int indexOf(const QString& e) const;
    // The same for a path compared cleaned (QDir::cleanPath of both): `cleaned` is cleaned.
    int indexOfCleaned(const QString& cleaned) const;
    QString GetNameAt(int idx) const;
    void SetLongOperation(bool on) { longOperation = on; }
    bool IsLongOperation() const { return longOperation; }

    bool isVisible(int i) const;
    bool isVisible(const QString& e) const;
    void setVisible(const QString& e);
    void setVisible(ListEntry* e);
    void setVisible(const QStringList& names, bool visible);
    void setHidden(const QString& e);
    void setHidden(ListEntry* e);
    void setViewEnabled(const QString& e, int viewId, bool enabled);

    RasterProviderPtr GetRasterProvider(const QString& e) const;
    TevStatus ReadFromFile(ListEntry* e, QString& errInfo);
    TevStatus ReadFromCache(ListEntry* e, QString& errInfo);
    TevStatus Reload(const QString& e, QString& errInfo);

    // An empty `e` means all entries, else the entries of that path.
    quint64 GetPointsNumber(const QString& e = QString()) const;
    bool GetBBox(SDoubleBBox& bbox, const QString& e = QString()) const;
    bool GetAutoscale(double& zmin, double& zmax, const QString& e = QString()) const;
    bool GetIntensityRange(float* minI, float* maxI, const QString& e = QString()) const;
    bool GetListIntRange(double& min, double& max) const;
    bool GetElevationRange(double& min, double& max) const;
    // Each class once, in order of first appearance; edited clouds re-read their cache first.
    QVector<int> GetCurrentClasses() const;
    void emitClassesChanged();
    void displayParamsChanged();
    void setChanged(const QString& e, bool changed);
    bool isAnyLasChangingLocation() const;
    void changeDisplayType() {}
    // Emits minZChanged with the lowest box bottom of all entries, visible or not (0: none).
    void emitMinZ();

    // Changed through Add and Remove (the index below follows them); a test that fills it
    // directly changes its size, which the index notices.
    QVector<ListEntry*> entries;
    bool longOperation = false;

signals:
    void minZChanged(double minZ);
    void countChanged();
    void classSetChanged(QVector<int> currentClasses);
    void visibleChanged(QString, bool);

private:
    ListEntry* lastEntry(const QString& e) const;
    // The index by path, built again when it may no longer hold (entries renamed or the list
    // filled directly); then m_rowOf holds every path's first position.
    void ensureIndex() const;
    void reindexFrom(int first) const;

    mutable QHash<QString, int> m_rowOf;
    mutable QHash<QString, int> m_rowOfCleaned;
    mutable bool m_indexed = false;
    mutable bool m_twice = false; // a path is listed twice (a list filled directly, or paths cleaned alike)
    mutable qsizetype m_indexedSize = 0;
    mutable quint64 m_indexedRenames = 0;
    // Every entry for an empty `e`, else the entries of that path (found in one step).
    // (const: a loop over it does not copy the list.)
    const QVector<ListEntry*> entriesOf(const QString& e) const;
};
