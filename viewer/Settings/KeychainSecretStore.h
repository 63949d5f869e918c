#pragma once
// Secrets in the desktop's secret store (Secret Service, KWallet) through QtKeychain.
// When the store cannot be reached, the secret is kept for this session only, so the user
// is asked again when reconnecting. GUI thread only: each call waits for its job in a
// local event loop.
#include "Settings/ISecretStore.h"
#include "Settings/SessionSecretStore.h"

class KeychainSecretStore : public ISecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Vexal Viewer server connections"));

    void store(const QString& id, const QString& secret) override;
    std::optional<QString> retrieve(const QString& id) override;
    void remove(const QString& id) override;

    // False once the desktop store failed; from then on secrets live in the session only.
    bool desktopStoreAvailable() const { return m_available; }

private:
    QString m_service;
    bool m_available = true;
    SessionSecretStore m_session;
};
