#include "tests/app/services/auth/session_storage_fixture.h"
#include "tests/support/event_loop.h"

namespace tavoni::test {
namespace {

// A session that an older build kept in the preference store moves into the credential store once; the preference
// store is only ever read and cleaned, never written with a session.
TEST_F(SessionStorageTest, InitializeMovesAPlainSessionIntoTheCredentialStore)
{
    struct Case
    {
        const char *name;
        std::optional<QString> secure; // credential store before the start
        std::optional<QString> plain; // preference store before the start
        std::optional<Operation> failing;
        std::optional<QString> secureAfter;
        std::optional<QString> plainAfter;
        bool failureLogged;
    };
    const QString older = QStringLiteral(R"({"access_token":"tok-old"})");
    const QString current = QString::fromUtf8(session);
    const Case cases[] = {
        { "plain only: moved", std::nullopt, older, std::nullopt, older, std::nullopt, false },
        { "both: the secure one stays", current, older, std::nullopt, current, std::nullopt, false },
        { "neither: nothing happens", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false },
        // Kept where it was for the next start rather than lost; the user is told it could not be saved.
        { "store refuses the write", std::nullopt, older, Operation::write, std::nullopt, older, true },
        { "store cannot be read", std::nullopt, older, Operation::read, std::nullopt, older, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        securestore::MemorySecretStore caseStore;
        prefs::MemoryPreferences casePreferences;
        SecureLocalStorage caseStorage(key, caseStore, casePreferences);
        QStringList caseNotices;
        caseStorage.setSaveFailureNotice([&](const QString &message) { caseNotices << message; });
        if (c.secure)
            caseStore.setEntry(key, *c.secure);
        if (c.plain)
            casePreferences.setString(key, *c.plain);
        if (c.failing)
            caseStore.setFailure(*c.failing, Kind::Unavailable);
        logLines.clear();

        await(caseStorage.initialize());

        EXPECT_EQ(caseStore.entry(key), c.secureAfter);
        EXPECT_EQ(casePreferences.getString(key), c.plainAfter);
        EXPECT_EQ(logged("[SecureSession] 평문→금고 세션 이전 실패: "), c.failureLogged);
        // A store out of reach (every failure here is one) will not keep a sign-in: told once.
        EXPECT_EQ(caseNotices.size(), c.failing ? 1 : 0);
        caseStore.setFailure(Operation::read, std::nullopt);
        caseStore.setFailure(Operation::write, std::nullopt);
        const std::optional<QByteArray> restored = await(caseStorage.accessToken());
        EXPECT_EQ(restored ? std::optional(QString::fromUtf8(*restored)) : std::nullopt, c.secureAfter)
            << "the client's first read after the start";
    }
}

} // namespace
} // namespace tavoni::test
