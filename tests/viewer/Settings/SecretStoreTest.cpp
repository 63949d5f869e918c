#include "Settings/KeychainSecretStore.h"
#include "Settings/SessionSecretStore.h"

#include <QUuid>

#include <gtest/gtest.h>

TEST(SessionSecretStore, KeepsReplacesAndForgets)
{
    SessionSecretStore store;
    EXPECT_FALSE(store.retrieve("conn-1").has_value());
    store.store("conn-1", "first");
    store.store("conn-1", "second");
    store.store("conn-2", "other");
    EXPECT_EQ(store.retrieve("conn-1").value_or(""), "second");
    store.remove("conn-1");
    EXPECT_FALSE(store.retrieve("conn-1").has_value());
    EXPECT_EQ(store.retrieve("conn-2").value_or(""), "other");
}

// Without a desktop session (no D-Bus session bus) the keychain cannot be reached: the
// password must still be usable for this run, and never be written to a plain file.
TEST(KeychainSecretStore, WithoutDesktopStoreKeepsTheSecretForTheSession)
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "a desktop session is present: not touching the user's real keychain";
    KeychainSecretStore store("Vexal Viewer test " + QUuid::createUuid().toString());
    store.store("conn-1", "s3cret");
    EXPECT_FALSE(store.desktopStoreAvailable());
    EXPECT_EQ(store.retrieve("conn-1").value_or(""), "s3cret");
    store.remove("conn-1");
    EXPECT_FALSE(store.retrieve("conn-1").has_value());
}
