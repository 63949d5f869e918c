#pragma once
// Tells whether the disk holding a directory has less free space than the configured
// threshold (the application state's lowDiskSpaceGB). Used by the thread that made it.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CheckDiskSpace : public QObject {
    Q_OBJECT
public:
    explicit CheckDiskSpace(QString fileName, QObject* parent = nullptr);

    // True when the free space available to this user on the volume holding
    // a_InputDirectory is below the threshold; false when it is not or cannot be read.
    // Never changes the process's current directory.
    bool getFreeTotalSpace(const QString& a_InputDirectory);

    // The decision alone: free bytes below lowDiskSpaceGB GiB, compared in doubles.
    static bool isLow(double freeBytes, int lowDiskSpaceGB);
    // Free bytes available to this user on the volume holding dir; none when unknown.
    static std::optional<qint64> freeBytesAvailable(const QString& dir);

    // Where the threshold in GiB comes from, read at the start of every query: the
    // application state installs a reader of its lowDiskSpaceGB; by default 5.
    // An empty function restores the default. Thread-safe.
    using ThresholdSource = std::function<int()>;
    static void setThresholdSource(ThresholdSource source);
    static constexpr int kDefaultLowDiskSpaceGB = 5;

    QString fileName;
};
