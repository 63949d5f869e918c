#pragma once
// The project's server connections, in the order added, with the flag that a server
// download runs. Names are unique on the list. Removing a record takes it off the list
// without destroying it (tree nodes and downloads may still name it): the list keeps every
// record it was given as a Qt child and releases them with itself. GUI thread only.
#include "Server/VexalServerConnectionInfo.h"
#include "Settings/ProjectSections.h"

#include <QObject>
#include <QVector>

class VexalServerConnectionInfos : public QObject, public IServerConnectionList {
    Q_OBJECT
public:
    explicit VexalServerConnectionInfos(QObject* parent = nullptr) : QObject(parent) {}

    // False, nothing added, when a record of the same name is listed.
    bool Add(VexalServerConnectionInfo* info);
    // Takes every record of that name off the list, last first: each is hidden with
    // visibleChanged(name, false), then countChanged().
    void Remove(const QString& name);
    bool NameOnList(const QString& name) const;
    QString GetNameAt(int index) const;
    bool GetDataAt(int index, VexalServerConnectionInfo* info) const;
    // The index must be inside the list.
    VexalServerConnectionInfo* at(int index) const { return m_records.at(index); }
    int count() const override { return int(m_records.size()); }
    int GetEntriesNumber() const { return count(); }
    bool isVisible(int index) const override;
    // The last record of that name; a signal only when its flag changes.
    void setVisible(const QString& name);
    void setHidden(const QString& name);
    bool IsDownloading() const { return m_downloading; }
    void SetDownloading(bool downloading) { m_downloading = downloading; }

    // What the project file needs.
    QString connectionId(int i) const override { return m_records.at(i)->m_ConnectionId; }
    QString name(int i) const override { return GetNameAt(i); }
    QString password(int i) const override { return m_records.at(i)->m_TarselPasswd; }
    void writeRecord(int i, QSettings& qs) const override { m_records.at(i)->Write(qs); }

signals:
    void countChanged();
    void visibleChanged(QString entry, bool visible);
    // The last record of a login (serverSecretKey) left the list: its password may go.
    void loginRemoved(QString secretKey);

private:
    void setFlag(const QString& name, bool visible);
    bool valid(int index) const { return index >= 0 && index < m_records.size(); }

    QVector<VexalServerConnectionInfo*> m_records;
    bool m_downloading = false;
};
