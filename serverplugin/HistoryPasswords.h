#pragma once
// Where the passwords of the connection history are kept, by connection name: the desktop's
// secret store through QtKeychain, or this session only when that cannot be reached. Never
// the settings store. The viewer's own secret stores, compiled into the plug-in. GUI thread
// only (each call waits for its job in a local event loop).
#include "Settings/KeychainSecretStore.h"
#include "Settings/SessionSecretStore.h"

using IHistoryPasswords = ISecretStore;

// For this session only.
using SessionHistoryPasswords = SessionSecretStore;

class KeychainHistoryPasswords : public KeychainSecretStore {
public:
    KeychainHistoryPasswords() : KeychainSecretStore(QStringLiteral("Vexal Viewer server connection history")) {}
};
