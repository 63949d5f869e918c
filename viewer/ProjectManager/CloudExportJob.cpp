#include "ProjectManager/CloudExportJob.h"

#include <QTemporaryFile>

CloudExportJob::CloudExportJob(int cloudCount, QObject* parent)
    : QObject(parent)
    , m_cloudCount(cloudCount)
    , m_process(new QProcess(this))
{
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash is told by finished(); only a start that failed ends the job here.
        if (error == QProcess::FailedToStart)
            emit failedToStart(m_process->errorString());
    });
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        emit finished(exitCode, status == QProcess::CrashExit);
    });
}

CloudExportJob::~CloudExportJob()
{
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool CloudExportJob::writeProjectFile(const QString& directory, const QByteArray& xml, QString& error)
{
    m_projectFile = std::make_unique<QTemporaryFile>(directory + "/CCproject-XXXXXX.xml");
    if (!m_projectFile->open()) {
        error = m_projectFile->fileTemplate() + ": " + m_projectFile->errorString();
        m_projectFile.reset();
        return false;
    }
    if (m_projectFile->write(xml) != xml.size() || !m_projectFile->flush()) {
        error = m_projectFile->fileName() + ": " + m_projectFile->errorString();
        m_projectFile.reset();
        return false;
    }
    m_projectFile->close(); // kept on disk until the job goes
    return true;
}

QString CloudExportJob::projectFile() const
{
    return m_projectFile ? m_projectFile->fileName() : QString();
}

void CloudExportJob::start(const QString& program)
{
    m_process->start(program, {QStringLiteral("-f "), projectFile()});
}
