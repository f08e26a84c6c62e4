#pragma once

#include "app/services/auth/session_keys.h"
#include "app/services/auth/session_operations.h"
#include "platform/auth/auth_storage.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace tavoni {

namespace prefs {
class Preferences;
}
namespace securestore {
class SecretStore;
}

/// The authentication client's session storage: the session JSON lives in the credential store under the session
/// key and nowhere else.
///
/// - Every operation on the key runs after the ones asked for before it. The run makes one storage object per key:
///   a second one would not take turns with the first.
/// - A removal first sets a marker in the preference store and clears it once the delete is confirmed; a marker
///   still set at the next read makes that read delete the session again and answer "no session", so a session
///   that was signed out never comes back. Only the newest write or removal may clear the marker.
/// - A session that an older build left in the preference store is moved into the credential store once.
/// - Storage failures never reach the client: reads answer "no session", writes and deletes are logged. A session
///   that could not be saved is never kept in the clear instead; the user is told once per run, and so when the
///   store cannot be reached at all (a read that fails as unavailable: the sign-in will not be kept either).
///
/// The store and the preferences must outlive the storage, and the storage every operation it started: keep it for
/// the run.
class SecureLocalStorage final : public auth::SessionStorage
{
public:
    /// What the user is shown, once per run, when the session could not be saved.
    static inline const QString saveFailedMessage = QStringLiteral("로그인 정보를 저장하지 못했어요");

    using SaveFailureNotice = std::function<void(const QString &message)>;

    SecureLocalStorage(QString sessionKey, securestore::SecretStore &store, prefs::Preferences &preferences);
    ~SecureLocalStorage() override;

    QString sessionKey() const { return m_sessionKey; }
    QString removalPendingKey() const { return m_sessionKey + removalPendingSuffix; }

    /// Called with `saveFailedMessage` the first time the session cannot be written or the store is unavailable; the
    /// composition root shows it.
    void setSaveFailureNotice(SaveFailureNotice notice) { m_saveFailureNotice = std::move(notice); }

    QCoro::Task<void> initialize() override;
    QCoro::Task<bool> hasAccessToken() override;
    QCoro::Task<std::optional<QByteArray>> accessToken() override;
    QCoro::Task<void> persistSession(QByteArray json) override;
    QCoro::Task<void> removePersistedSession() override;

private:
    QCoro::Task<void> migrate();
    QCoro::Task<void> writeSession(const QString &text);
    QCoro::Task<bool> retryPendingRemoval(qint64 notedGeneration);
    QCoro::Task<void> clearRemovalPendingIfNewest(qint64 notedGeneration);
    bool removalPending() const;
    void setRemovalPending(bool pending);
    void noticeIfUnavailable(const std::exception_ptr &failure);
    void noticeSaveFailure();

    QString m_sessionKey;
    securestore::SecretStore &m_store;
    prefs::Preferences &m_preferences;
    SessionOperations m_operations;
    SaveFailureNotice m_saveFailureNotice;
    bool m_saveFailureNoticed = false;
};

/// A new session storage for this build's session key, as the entry point hands it to the authentication client.
std::unique_ptr<SecureLocalStorage> appSessionStorage(securestore::SecretStore &store, prefs::Preferences &preferences);

} // namespace tavoni
