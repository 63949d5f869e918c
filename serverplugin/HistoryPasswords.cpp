/*
 * Puts a session copy of each password in front of the desktop secret store and turns QtKeychain's
 * asynchronous jobs into plain calls. Store, retrieve and remove each start at m_session and go on
 * to the secret store only while m_available holds. Once an error shows that the store cannot be
 * reached, they work on the session copy alone.
 */
#include "serverplugin/HistoryPasswords.h"

#include <qt6keychain/keychain.h>

#include <QDebug>
#include <QEventLoop>

namespace {

const QString kService = QStringLiteral("Vexal Viewer server connection history");

// The caller keeps the job on its stack and reads it after the return, so the job must not delete
// itself when it finishes.
QKeychain::Error runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);   // a plain-text fallback file is what we must avoid
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input is held back until the job ends, so a click cannot start a second call inside
    // this one.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

bool unreachable(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser
           || e == QKeychain::NotImplemented || e == QKeychain::OtherError;
}

} // namespace

void KeychainHistoryPasswords::store(const QString& name, const QString& password)
{
    m_session.store(name, password);
    if (!m_available)
        return;
    QKeychain::WritePasswordJob job(kService);
    job.setKey(name);
    job.setTextData(password);
    const QKeychain::Error e = runJob(job);
    if (e != QKeychain::NoError) {
        qWarning() << "KeychainHistoryPasswords::store - desktop secret store unavailable:" << job.errorString()
                   << "- the history's password is kept for this session only";
        if (unreachable(e))
            m_available = false;
    }
}

std::optional<QString> KeychainHistoryPasswords::retrieve(const QString& name)
{
    if (auto s = m_session.retrieve(name))
        return s;
    if (!m_available)
        return std::nullopt;
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(name);
    const QKeychain::Error e = runJob(job);
    if (e == QKeychain::NoError) {
        m_session.store(name, job.textData());
        return job.textData();
    }
    // A name without an entry is an ordinary miss and leaves the secret store in use.
    if (unreachable(e))
        m_available = false;
    return std::nullopt;
}

void KeychainHistoryPasswords::remove(const QString& name)
{
    m_session.remove(name);
    if (!m_available)
        return;
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(name);
    runJob(job);
}
