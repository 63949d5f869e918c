#pragma once
// The project's WMS sources: one entry per source with its definition, its visible flag
// and the views it is shown in. The list never deletes its entries: the project tree that
// creates them shows them through these pointers. GUI thread only.
#include "Settings/WmsSourceDef.h"

#include <QMap>
#include <QObject>
#include <QVector>

#include <memory>

// The map source drawn for an entry (the WMS layer's tiled source implements it).
class IWmsRasterSource {
public:
    virtual ~IWmsRasterSource() = default;
    virtual void setBySourceDef(const wmssourcedef& def) = 0;
    virtual void ChangeCacheDir(const QString& dir) = 0;
};

class SrcEntry {
public:
    SrcEntry() = default;
    explicit SrcEntry(const wmssourcedef& def);

    const QString& Entry() const { return lEntry; }
    const QString& URL() const { return lURL; }
    const QString& SourceName() const { return lSourceName; }
    const QString& SourceTitle() const { return lSourceTitle; }
    void setEntryName(const QString& name) { lEntry = name; }
    bool getVisible() const { return isSelected; }
    void setVisible(bool v)
    {
        isSelected = v;
        heldForHost = false;
    }
    // Shown as the project keeps it: a source switched off only until its map server is
    // accepted is kept shown, so that the project opened again asks again.
    bool keptShown() const { return isSelected || heldForHost; }
    bool GetData(wmssourcedef* out) const;
    // Replaces the definition (and re-initialises an attached source); the stored name,
    // URL and layer texts stay as they were.
    bool SetData(const wmssourcedef* in);
    void ChangeCacheDir(const QString& newDir);
    QMap<int, bool> getShowWMSinView() const { return showWMSinView; }
    void setShowWMSinView(const QMap<int, bool>& views) { showWMSinView = views; }

    bool isSelected = false;
    bool heldForHost = false; // hidden because the user has not accepted its map server
    QString lEntry;
    QString lURL;
    QString lSourceName;
    QString lSourceTitle;
    wmssourcedef srcDef;
    QMap<int, bool> showWMSinView;
    std::shared_ptr<IWmsRasterSource> src;
};

class SrcEntries : public QObject {
    Q_OBJECT
public:
    explicit SrcEntries(QObject* parent = nullptr) : QObject(parent) {}

    int count() const { return int(entries.size()); }
    int GetEntriesNumber() const { return count(); }
    // Throws std::out_of_range for an index outside the list.
    SrcEntry* at(int index) const;
    bool NameOnList(const QString& e) const;
    bool Add(SrcEntry* e);
    // Takes every entry of that name off the list, hidden, one countChanged() each.
    void Remove(const QString& e);
    QString GetNameAt(int i) const;
    QString GetURLAt(int i) const;
    QString GetSourceAt(int i) const;
    bool GetDataAt(int i, wmssourcedef* out) const;
    bool SetDataAt(int i, const wmssourcedef* in);
    bool isVisible(const QString& e) const;
    bool isVisible(int i) const;
    void setVisible(const QString& e);
    void setHidden(const QString& e);
    // Hidden only until the entry's map server is accepted (a later setVisible ends that).
    void holdForHost(const QString& e);
    void ChangeCacheDir(const QString& newDir);

    QVector<SrcEntry*> entries;

signals:
    void countChanged();
    // An entry was switched on or off (by a tick in the project panel, an edit, a removal):
    // the views draw its maps, or stop drawing them, in their next frame.
    void visibleChanged(QString entry, bool visible);

private:
    bool valid(int i) const { return i >= 0 && i < entries.size(); }
    SrcEntry* lastNamed(const QString& e) const;
};
