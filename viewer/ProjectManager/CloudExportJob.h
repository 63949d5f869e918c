#pragma once
// One export handed to the converter program: its own conversion project file (kept until
// the job goes, so that a second export never overwrites what the first one's process
// still has to read) and its own process. The project file lies in a work folder of the
// one writer's (SafeFileWriter::ScratchFolder, ".CCproject.xml.tmp-" and six letters, marked
// and locked as ours while the job lives) in the given folder: one a killed viewer left is
// removed by the next export there or by clearLeftovers(), and nothing else is. The job reports once: finished with the exit
// code, whether the program crashed and what it wrote on its standard error, or
// failedToStart. stop() and the destructor end a process still running with SIGTERM, on
// which the converter removes its temporary output, and remove the project file. GUI
// thread only.
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

#include "fileio/SafeFileWriter.h"

class CloudExportJob : public QObject {
    Q_OBJECT
public:
    explicit CloudExportJob(int cloudCount, QObject* parent = nullptr);
    ~CloudExportJob() override;

    // Writes `xml` into a new project file "CCproject.xml" in a work folder of its own in
    // `directory`; false with a text naming the file and the reason.
    bool writeProjectFile(const QString& directory, const QByteArray& xml, QString& error);
    // Removes the work folders of jobs of `directory` whose viewer was killed (no live job
    // holds them). Never throws.
    static void clearLeftovers(const QString& directory);
    QString projectFile() const;
    int cloudCount() const { return m_cloudCount; }

    // Starts `program` with "-f " and the project file; returns at once.
    void start(const QString& program);
    bool isRunning() const;
    // Asks the converter to stop (SIGTERM) and waits for it; a converter that does not end
    // within `graceMs` is killed. Reports nothing afterwards.
    void stop(int graceMs = 20000);

signals:
    // errorText: the end of what the converter wrote on its standard error, trimmed.
    void finished(int exitCode, bool crashed, QString errorText);
    void failedToStart(QString error);

private:
    int m_cloudCount;
    QByteArray m_errors;
    std::unique_ptr<SafeFileWriter::ScratchFolder> m_folder;
    QString m_projectFile;
    QProcess* m_process;
};
