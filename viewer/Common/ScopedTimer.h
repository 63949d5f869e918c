#pragma once
// A scope guard that writes, as one debug message when the scope ends, how many
// milliseconds it lasted: "<name> elapsed after <ms>". Used on the thread that made it.
#include <QElapsedTimer>
#include <QString>

class ScopedTimer {
public:
    explicit ScopedTimer(QString name);
    ~ScopedTimer();

    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

private:
    QString name;
    QElapsedTimer timer;
};
