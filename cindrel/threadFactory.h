#pragma once
// Picks the writer by the output name's suffix (in any case: "las", "laz"; "asc", "ascii",
// "pts", "xyz", "txt"; "cache") and runs the conversion to its end on the calling thread.
// Main thread.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class writeWorker;

class threadFactory : public QObject {
    Q_OBJECT
public:
    explicit threadFactory(QObject* parent = nullptr);

    // Converts; true when every output was written and nothing failed. False, reported on
    // standard error, for an unknown output suffix, a coordinate system that cannot be set
    // up, a writer that failed or wrote nothing, and a run of one output per input that left
    // one unwritten (each input's outcome then named).
    bool conversionNoThread(const QString& outputName, const QStringList& inputNames,
                            int inputEpsg, int outputEpsg, const QString& nameExtension,
                            const QList<int>& classes);

    // Why the files of this conversion cannot be used, before anything is read or written
    // (writeWorker::unusableFile); empty when they can, or when no writer takes the output.
    QString unusableFile(const QString& outputName, const QStringList& inputNames, const QString& nameExtension);

    bool isLasFile(const QString& name) const;
    bool isAsciiFile(const QString& name) const;
    bool isCacheFile(const QString& name) const;

private:
    writeWorker* makeWriter(const QString& outputName);

    QStringList lasFormatList;
    QStringList asciiFormatList;
    QString cacheFormat;
};
