#include "ProjectManager/CloudExportJob.h"

#include "Common/LocalPath.h"

#include <QDir>
#include <QFile>

namespace {
// Of a long standard error only the end is kept: the converter's last words name the
// failure.
constexpr qsizetype kKeptErrorBytes = 4000;

// The name the work folders are made beside, and the project file's name inside one.
constexpr const char* kProjectName = "CCproject.xml";

std::string workFolderKey(const QString& directory)
{
    return LocalPath::toBytes(QDir(directory).filePath(QLatin1String(kProjectName))).toStdString();
}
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
    m_projectFile.clear();
    try {
        m_folder = std::make_unique<SafeFileWriter::ScratchFolder>(workFolderKey(directory));
        // A new file in a new private folder of ours, which nothing else reads or replaces
        // (the folder is locked as its writer's: a writer of the file inside would wait for it).
        const QString file = LocalPath::fromBytes(QByteArray::fromStdString(m_folder->path() + "/" + kProjectName));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && out.write(xml) == xml.size() && out.flush()) {
            m_projectFile = file;
            return true;
        }
        error = file + ": " + out.errorString();
    } catch (const SafeFileWriter::Error& e) {
        error = LocalPath::fromBytes(QByteArray::fromStdString(e.target())) + ": "
            + QString::fromStdString(e.reason());
    }
    m_folder.reset();
    return false;
}

void CloudExportJob::clearLeftovers(const QString& directory)
{
    SafeFileWriter::removeLeftovers(workFolderKey(directory));
}

QString CloudExportJob::projectFile() const
{
    return m_projectFile;
}

void CloudExportJob::start(const QString& program)
{
    m_process->start(program, {QStringLiteral("-f "), projectFile()});
}
