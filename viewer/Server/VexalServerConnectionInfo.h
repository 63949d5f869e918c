#pragma once
// One remote-server connection of the project: how to reach the server, the project and
// overview to download from, the project's box (relative to the global origin) and the
// boxes already requested, and whether the user selected it for downloads. The password
// stays in memory: the record never writes it into a file (the application state keeps it
// in its secret store). GUI thread only.
#include "Common/BaseClass.h"

#include <QObject>
#include <QString>
#include <QVector>

class QSettings;

class VexalServerConnectionInfo : public QObject {
    Q_OBJECT
public:
    // A cleared record: empty texts, the empty box, no load boxes, not visible.
    VexalServerConnectionInfo();
    // A cleared record with id and name, filled from a parameter string (GetConnectionParams).
    VexalServerConnectionInfo(const QString& connectionId, const QString& name, const QString& params);

    void SetConnectionParams(const QString& connectionId, const QString& host, const QString& port,
                             const QString& user, const QString& password, const QString& project,
                             const QString& bbox, int ovNr);
    void SetConnectionName(const QString& name) { m_name = name; }
    void setEntryName(const QString& name) { SetConnectionName(name); }
    // The name; an unnamed record is named tr("Unnamed") from then on.
    QString Entry();
    // host;port;user;password;project;overview;box with the box as
    // "XMin#XMax#YMin#YMax#ZMin#ZMax" in 17 significant digits (boxes come back exactly);
    // "\\" and ";" inside a field are escaped with a backslash.
    QString GetConnectionParams() const;
    bool GetBBox(SDoubleBBox* box) const;
    // The load boxes, or the project box alone when there are none.
    bool GetBBoxVector(QVector<SDoubleBBox>& boxes) const;
    void AddBBox(const SDoubleBBox& box) { m_LoadBoxes.append(box); }
    bool getVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // Every member but the visible flag.
    void copyFrom(const VexalServerConnectionInfo& other);
    // Where its password is kept (serverSecretKey of host, port and user).
    QString secretKey() const;
    // Why nothing may be asked of it now, for the user: its connection is lost (the reason,
    // and "Connect again"). Empty while it is open.
    QString refusal() const;

    // Keys of the current group; Write leaves the password out, Read takes one that an
    // older file still holds. Read clears the record first; the record stays invisible.
    void Read(QSettings& qs);
    void Write(QSettings& qs) const;

    QString m_ConnectionId;
    QString m_TarselHost;
    QString m_TarselPort;
    QString m_TarselUser;
    QString m_TarselPasswd;
    QString m_CurrentProject;
    SDoubleBBox m_bBox;
    QVector<SDoubleBBox> m_LoadBoxes;
    QString m_ovNr;
    QString m_name;
    bool m_visible = false;
    // Why the plug-in's connection of m_ConnectionId closed; empty while it is open. Not
    // saved: a project read again logs in anew.
    QString m_lostReason;

private:
    void clear();
};
