#pragma once
// Turns downloaded server point files into points responses of at most a set number of
// points. It works by pull: the download side announces lists of files and which lists are
// complete; each request yields at most one response, and points keep their file order
// (a file's points may be split across responses). A file's record count is the sum of
// its header's eight counts and must match what the file holds: a file whose header lies
// is refused with a log line and gives no points. Lives in a thread of its own.
#include "PointProviders/VexalPP_Generic/GenericMessages.h"

#include <QMap>
#include <QObject>
#include <QStringList>

class vexalPP_VexalServer_DataReaderWorker : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kHeaderBytes = 1024;
    static constexpr qint64 kRecordBytes = 104;

    explicit vexalPP_VexalServer_DataReaderWorker(QObject* parent = nullptr) : QObject(parent) {}

    // The points of one file, or an empty response with the reason in `error`.
    cPointProvider_TarselResponse* readFile(const QString& path, QString* error);

signals:
    void publishPointsList(cPointProvider_GenericReponse*, bool);
    void writeDebugMessage(QString);

public slots:
    void setFileNameForRead(QString path);
};

class vexalPP_VexalServer_DataReader : public QObject {
    Q_OBJECT
public:
    explicit vexalPP_VexalServer_DataReader(QObject* parent = nullptr);
    ~vexalPP_VexalServer_DataReader() override;

    // The local path of a file URL: target/first four characters of the stem/name.
    QString localPath(const QString& url) const;

signals:
    void readVexalFiles();
    void publishFileToReaderWorker(QString path);
    void publishResultData(cPointProvider_GenericReponse*);
    void publishDataFlagsState(bool isEndOfFile, bool isEndOfData);
    void writeDebugMessage(QString);

public slots:
    void triggerPointsCollecting();
    void getPointsRequest(QStringList urls, bool endOfData, QString name);
    void getReadTrigger(QString name);
    void getFileToRead();
    void collectWorkerResponses(cPointProvider_GenericReponse* response, bool queued);
    void getTargetDirectoryLocation(QString dir);
    void setMaximumResponseSize(quint64 size) { m_MaxResponseSize = size; }
    void emitWriteDebugMessage(QString text) { emit writeDebugMessage(text); }

private:
    void publishPortion();

    quint64 m_MaxResponseSize = 0;
    QStringList m_FileQueue;
    QString m_CurrentName;
    bool m_EndOfData = false;
    QMap<QString, QStringList> m_PendingLists;
    QStringList m_ReadyNames;
    vexalPP_VexalServer_DataReaderWorker m_Worker;
    cPointProvider_TarselResponse* m_Portion = nullptr;
    QString m_TargetDir;
    bool m_RequestOutstanding = false;
    cPointProvider_TarselResponse* m_Carry = nullptr;
};
