#pragma once
// Secrets kept in memory for this run only: the user is asked again after a restart.
// Used where no desktop secret store is available, and by tests. GUI thread only.
#include "Settings/ISecretStore.h"

#include <QHash>

class SessionSecretStore : public ISecretStore {
public:
    void store(const QString& id, const QString& secret) override { m_secrets.insert(id, secret); }
    std::optional<QString> retrieve(const QString& id) override
    {
        const auto it = m_secrets.constFind(id);
        if (it == m_secrets.constEnd())
            return std::nullopt;
        return *it;
    }
    void remove(const QString& id) override { m_secrets.remove(id); }

private:
    QHash<QString, QString> m_secrets;
};
