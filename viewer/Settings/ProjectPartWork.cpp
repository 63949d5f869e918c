#include "Settings/ProjectPartWork.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <utility>

ProjectPartWork::ProjectPartWork(QString words, std::function<void(QSettings&)> write)
    : m_words(std::move(words)), m_write(std::move(write))
{
    m_empty = written();
    m_kept = m_empty;
}

QByteArray ProjectPartWork::written() const
{
    // Written as the project file gets it, in a scratch file of its own folder: the INI text
    // is what is compared, so that a value compares as the file would hold it.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return m_kept; // nothing can be compared: nothing is claimed
    const QString file = scratch.filePath(QStringLiteral("part.ini"));
    {
        QSettings qs(file, QSettings::IniFormat);
        m_write(qs);
        qs.sync();
    }
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : m_kept;
}

void ProjectPartWork::addUnsavedWork(UnsavedWork& work) const
{
    if (written() != m_kept && !work.changedParts.contains(m_words))
        work.changedParts << m_words;
}

void ProjectPartWork::workKept()
{
    m_kept = written();
}

void ProjectPartWork::projectCleared()
{
    m_kept = m_empty;
}
