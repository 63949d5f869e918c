#include "ProjectManager/CloudExportJob.h"

#include <QTemporaryFile>

namespace {
// Of a long standard error only the end is kept: the converter's last words name the
// failure.
constexpr qsizetype kKeptErrorBytes = 4000;
} // namespace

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
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errors += m_process->readAllStandardError();
        if (m_errors.size() > kKeptErrorBytes)
            m_errors = m_errors.right(kKeptErrorBytes);
    });
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        m_errors += m_process->readAllStandardError();
        const QString text = QString::fromLocal8Bit(m_errors.right(kKeptErrorBytes)).trimmed();
        emit finished(exitCode, status == QProcess::CrashExit, text);
    });
}

CloudExportJob::~CloudExportJob()
{
    stop();
}

bool CloudExportJob::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

void CloudExportJob::stop(int graceMs)
{
    m_process->disconnect(this);
    if (!isRunning())
        return;
    // SIGTERM: the converter deletes the temporary beside its output before it exits.
    m_process->terminate();
    if (!m_process->waitForFinished(graceMs)) {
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
