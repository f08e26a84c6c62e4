/*
 * Checks that the sign-in verifier is kept in the credential store under one fixed key, and how
 * failures of that store reach the client. A failed read counts as no verifier and a failed
 * removal is just logged, while a failed write is logged and thrown.
 */
#include "app/services/auth/secure_pkce_storage.h"
#include "app/services/auth/session_keys.h"
#include "platform/log/log.h"
#include "tests/doubles/memory_secret_store.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni::test {
namespace {

using Operation = securestore::MemorySecretStore::Operation;

// Each call names a different key, yet all of them meet the same entry: what was written under
// client-key-1 is read under client-key-2 and removed under client-key-3.
TEST(SecurePkceStorage, KeepsTheVerifierUnderTheFixedKeyWhateverKeyTheClientNames)
{
    securestore::MemorySecretStore store;
    SecurePkceStorage storage(store);

    await(storage.setItem(QStringLiteral("client-key-1"), QStringLiteral("verifier-v")));
    EXPECT_EQ(store.entry(verifierStorageKey), QStringLiteral("verifier-v"));
    EXPECT_EQ(await(storage.getItem(QStringLiteral("client-key-2"))), QStringLiteral("verifier-v"));

    await(storage.removeItem(QStringLiteral("client-key-3")));
    EXPECT_EQ(store.entry(verifierStorageKey), std::nullopt);
    EXPECT_EQ(await(storage.getItem(QStringLiteral("client-key-1"))), std::nullopt);
}

TEST(SecurePkceStorage, FailuresAreLoggedWithoutTheVerifierAndOnlyAFailedWriteReachesTheClient)
{
    QStringList lines;
    log::setSink([&](const QString &line) { lines << line; });
    securestore::MemorySecretStore store;
    // Put in directly, so the failing read has a verifier that it could have leaked into its
    // message.
    store.setEntry(verifierStorageKey, QStringLiteral("verifier-v"));
    for (Operation o : { Operation::read, Operation::write, Operation::remove })
        store.setFailure(o, securestore::SecretStoreError::Kind::Unavailable);
    SecurePkceStorage storage(store);

    EXPECT_EQ(await(storage.getItem(QStringLiteral("k"))), std::nullopt);
    // The browser must not open for a sign-in whose verifier is not kept: its link could never be exchanged.
    EXPECT_THROW(
        await(storage.setItem(QStringLiteral("k"), QStringLiteral("verifier-w"))), securestore::SecretStoreError);
    EXPECT_NO_THROW(await(storage.removeItem(QStringLiteral("k"))));
    log::setSink({});

    // One line for each failing call, in call order, which the indexes below rely on.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[SecurePkce] getItem(k) 실패: ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[SecurePkce] setItem(k) 실패: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("[SecurePkce] removeItem(k) 실패: ")));
    // The prefix covers both the stored verifier-v and the refused verifier-w.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("verifier-"))) << line.toStdString();
}

} // namespace
} // namespace tavoni::test
