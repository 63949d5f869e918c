#pragma once
// A stop flag guarded by a mutex: the GUI thread (or a job's stop routine) sets it, the
// worker polls it. Thread-safe.
#include <QMutex>
#include <QObject>

class SafeThreadFlag : public QObject {
    Q_OBJECT
public:
    explicit SafeThreadFlag(QObject* parent = nullptr);

    void setFlag(bool value);
    bool getFlag();

    QMutex lock;
    bool flag = false;
};
