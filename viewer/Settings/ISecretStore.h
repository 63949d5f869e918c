#pragma once
// Where server passwords are kept, keyed by their login (Settings/ServerSecretKey.h). Never
// the project file or viewer.cfg. GUI thread only.
#include <QString>

#include <optional>

class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    // Keeps `secret` under `id`, replacing an earlier one.
    virtual void store(const QString& id, const QString& secret) = 0;
    // The secret kept under `id`, or nothing.
    virtual std::optional<QString> retrieve(const QString& id) = 0;
    virtual void remove(const QString& id) = 0;
};
