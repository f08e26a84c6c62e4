/*
 * Checks the keychain store against what the surrounding script provides: a real keyring, or a
 * process with no session bus. Each test skips itself unless the mode read from the environment is
 * its own, so one run exercises at most one of them. The operations are awaited one by one, and a
 * failure arrives as an exception from the await.
 */
#include "platform/securestore/keychain_secret_store.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

// Run through with_keyring.sh, which says in TAVONI_KEYRING what it set up around this process.

namespace {

using tavoni::securestore::KeychainSecretStore;
using tavoni::securestore::SecretStoreError;
using tavoni::test::await;

QByteArray keyringMode()
{
    return qgetenv("TAVONI_KEYRING");
}

TEST(KeychainSecretStore, StoresReplacesAndDeletesInARealKeyring)
{
    if (keyringMode() != "ready")
        GTEST_SKIP() << "needs dbus-run-session and gnome-keyring-daemon, started by with_keyring.sh";

    KeychainSecretStore store;
    const QString key = QStringLiteral("tavoni-test-auth-token");
    const QString other = QStringLiteral("tavoni.test.other");
    // Quotes, braces and text outside ASCII must come back unchanged from the keyring.
    const QString session = QStringLiteral(R"({"access_token":"a.b.c","user":{"name":"김하늘 ✓"}})");

    // An absent entry reads as nullopt and is no error, so the key must not be left over in the
    // keyring from elsewhere.
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    await(store.write(key, session));
    await(store.write(other, QStringLiteral("verifier")));
    EXPECT_EQ(await(store.read(key)), session);

    await(store.write(key, QStringLiteral("newer")));
    EXPECT_EQ(await(store.read(key)), QStringLiteral("newer"));

    await(store.remove(key));
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    EXPECT_EQ(await(store.read(other)), QStringLiteral("verifier")) << "one key's delete touched another";
    EXPECT_NO_THROW(await(store.remove(key))) << "deleting an absent entry must succeed";
}

TEST(KeychainSecretStoreWithoutBus, EveryOperationReportsTheStoreUnavailable)
{
    if (keyringMode() != "absent")
        GTEST_SKIP() << "needs a process without a session bus, started by with_keyring.sh";

    KeychainSecretStore store;
    const QString key = QStringLiteral("tavoni-test-auth-token");
    // Each lambda drops its result, so a read and the two void operations fit one list.
    const std::function<void()> operations[] = {
        [&] { await(store.read(key)); },
        [&] { await(store.write(key, QStringLiteral("secret-value"))); },
        [&] { await(store.remove(key)); },
    };
    for (const auto &operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "an operation succeeded without a session bus";
        } catch (const SecretStoreError &error) {
            EXPECT_TRUE(error.isUnavailable()) << error.what();
            // Error text may end up in logs, so it must not carry the value being written.
            EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("secret-value")));
        }
    }
}

} // namespace
