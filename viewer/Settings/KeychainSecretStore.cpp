#include "Settings/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QDebug>
#include <QEventLoop>

namespace {

// Runs a keychain job to its end; returns its error code.
QKeychain::Error runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // a plain-text fallback file is what we must avoid
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

bool storeUnreachable(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::AccessDenied
        || e == QKeychain::AccessDeniedByUser || e == QKeychain::NotImplemented
        || e == QKeychain::OtherError;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{
}

void KeychainSecretStore::store(const QString& id, const QString& secret)
{
    m_session.store(id, secret);
    if (!m_available)
        return;
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(id);
    job.setTextData(secret);
    const QKeychain::Error e = runJob(job);
    if (e != QKeychain::NoError) {
        qWarning() << "KeychainSecretStore::store - desktop secret store unavailable:"
                   << job.errorString() << "- the password is kept for this session only";
        if (storeUnreachable(e))
            m_available = false;
    }
}

std::optional<QString> KeychainSecretStore::retrieve(const QString& id)
{
    if (auto s = m_session.retrieve(id))
        return s;
    if (!m_available)
        return std::nullopt;
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(id);
    const QKeychain::Error e = runJob(job);
    if (e == QKeychain::NoError) {
        m_session.store(id, job.textData());
        return job.textData();
    }
    if (storeUnreachable(e))
        m_available = false;
    return std::nullopt;
}

void KeychainSecretStore::remove(const QString& id)
{
    m_session.remove(id);
    if (!m_available)
        return;
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(id);
    runJob(job);
}
