#pragma once
// Where the passwords of the connection history are kept, by connection name: the desktop's
// secret store through QtKeychain, or this session only when that cannot be reached. Never
// the settings store. GUI thread only (each call waits for its job in a local event loop).
#include <QHash>
#include <QString>

#include <optional>

class IHistoryPasswords {
public:
    virtual ~IHistoryPasswords() = default;
    virtual void store(const QString& name, const QString& password) = 0;
    virtual std::optional<QString> retrieve(const QString& name) = 0;
    virtual void remove(const QString& name) = 0;
};

// For this session only; also what the keychain store falls back on.
class SessionHistoryPasswords : public IHistoryPasswords {
public:
    void store(const QString& name, const QString& password) override { m_secrets.insert(name, password); }
    std::optional<QString> retrieve(const QString& name) override
    {
        auto it = m_secrets.constFind(name);
        return it == m_secrets.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    void remove(const QString& name) override { m_secrets.remove(name); }

private:
    QHash<QString, QString> m_secrets;
};

class KeychainHistoryPasswords : public IHistoryPasswords {
public:
    void store(const QString& name, const QString& password) override;
    std::optional<QString> retrieve(const QString& name) override;
    void remove(const QString& name) override;

private:
    bool m_available = true;
    SessionHistoryPasswords m_session;
};
