#pragma once
// One export handed to the converter program: its own conversion project file (kept until
// the job goes, so that a second export never overwrites what the first one's process
// still has to read) and its own process. The job reports once: finished with the exit
// code (and whether the program crashed), or failedToStart. Its destructor ends a process
// still running and removes the project file. GUI thread only.
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

class QTemporaryFile;

class CloudExportJob : public QObject {
    Q_OBJECT
public:
    explicit CloudExportJob(int cloudCount, QObject* parent = nullptr);
    ~CloudExportJob() override;

    // Writes `xml` into a new project file "CCproject-<unique>.xml" in `directory`; false
    // with a text naming the file and the reason.
    bool writeProjectFile(const QString& directory, const QByteArray& xml, QString& error);
    QString projectFile() const;
    int cloudCount() const { return m_cloudCount; }

    // Starts `program` with "-f " and the project file; returns at once.
    void start(const QString& program);

signals:
    void finished(int exitCode, bool crashed);
    void failedToStart(QString error);

private:
    int m_cloudCount;
    std::unique_ptr<QTemporaryFile> m_projectFile;
    QProcess* m_process;
};
