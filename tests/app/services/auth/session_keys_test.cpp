/*
 * Checks how the session's storage key is derived from the address of the auth server, and that
 * the app's storage uses that key together with a removal marker named after it.
 */
#include "app/services/auth/secure_local_storage.h"
#include "app/services/auth/session_keys.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/doubles/memory_secret_store.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace tavoni {
namespace {

TEST(SessionKeys, TheSessionKeyCarriesTheProjectReferenceOfTheAuthHost)
{
    const std::pair<const char *, const char *> cases[] = {
        { "https://abcd1234.auth.example.com", "tavoni-abcd1234-auth-token" },
        { "https://Ref9.example.com/auth/v1", "tavoni-ref9-auth-token" },
        { "http://127.0.0.1:54321", "tavoni-127-auth-token" },
        { "http://localhost:9999", "tavoni-localhost-auth-token" },
    };
    for (const auto &[url, expected] : cases)
        EXPECT_EQ(sessionStorageKey(QUrl(QString::fromLatin1(url))), QString::fromLatin1(expected)) << url;
}

TEST(SessionKeys, TheAppStorageUsesThisBuildsSessionKeyAndItsMarker)
{
    securestore::MemorySecretStore store;
    prefs::MemoryPreferences preferences;
    const auto storage = appSessionStorage(store, preferences);

    EXPECT_EQ(storage->sessionKey(), appSessionKey());
    // Matches the shape instead of a fixed text, since the middle part depends on the build's own
    // address.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tavoni-[^.]+-auth-token$")).match(appSessionKey()).hasMatch())
        << appSessionKey().toStdString();
    EXPECT_EQ(storage->removalPendingKey(), storage->sessionKey() + QStringLiteral("-removal-pending"));
}

} // namespace
} // namespace tavoni
