#pragma once
// The project-file parts that higher subsystems own and plug into the application state:
// the mission and the server connection records. Each is reached through a small
// interface, so that Settings includes nothing above it. GUI thread only.
#include <QString>
#include <QStringList>

class QSettings;

// The loaded mission (the mission subsystem implements it).
class IMissionData {
public:
    virtual ~IMissionData() = default;
    // Path of the loaded mission file; empty when none is loaded.
    virtual QString missionFileName() const = 0;
    // Copies the mission file and its data into `destDir` + "mission", as much as exists;
    // the files not copied, each with why (none: the copy is whole).
    virtual QStringList copyDataFiles(const QString& destDir) = 0;
};

// The server connection records (the server binding implements it). Passwords never go
// into a file: the state keeps them in its secret store under their login's key.
class IServerConnectionList {
public:
    virtual ~IServerConnectionList() = default;
    virtual int count() const = 0;
    virtual bool isVisible(int i) const = 0;
    virtual QString connectionId(int i) const = 0;
    // The name the project's rows know it by.
    virtual QString name(int i) const = 0;
    // The password the user gave this run (empty when none).
    virtual QString password(int i) const = 0;
    // Writes the record's keys into the current array element, without any password.
    virtual void writeRecord(int i, QSettings& qs) const = 0;
};
