#include "app/services/auth/secure_local_storage.h"

#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/securestore/secret_store.h"

namespace tavoni {

namespace {

// Store errors name the operation, the key and the store's reason, never the session itself.
void logFailure(const QString &prefix)
{
    log::write(prefix + async::describeFailure(std::current_exception()));
}

// A store that cannot be reached at all (or gave no answer in time) will not keep a sign-in either.
bool storeUnavailable(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const securestore::SecretStoreError &e) {
        return e.isUnavailable();
    } catch (...) {
        return false;
    }
}

} // namespace

SecureLocalStorage::SecureLocalStorage(
    QString sessionKey, securestore::SecretStore &store, prefs::Preferences &preferences)
    : m_sessionKey(std::move(sessionKey))
    , m_store(store)
    , m_preferences(preferences)
{
}

SecureLocalStorage::~SecureLocalStorage() = default;

QCoro::Task<void> SecureLocalStorage::initialize()
{
    // Each chained operation is held in a named future before it is awaited: GCC 12 destroys a temporary of a
    // co_await expression inside a try block twice.
    const async::Future<void> migrated = m_operations.run<void>([this]() -> QCoro::Task<void> { co_await migrate(); });
    try {
        co_await migrated;
    } catch (...) {
        logFailure(QStringLiteral("[SecureSession] 평문→금고 세션 이전 실패: "));
        noticeIfUnavailable(std::current_exception());
    }
}

QCoro::Task<void> SecureLocalStorage::migrate()
{
    const std::optional<QString> stored = co_await m_store.read(m_sessionKey);
    if (stored.has_value()) {
        m_preferences.remove(m_sessionKey);
        co_return;
    }
    const std::optional<QString> plain = m_preferences.getString(m_sessionKey);
    if (!plain)
        co_return;
    // Removed only once the credential store holds it: a failed move leaves the old copy for the next start.
    co_await writeSession(*plain);
    m_preferences.remove(m_sessionKey);
}

QCoro::Task<bool> SecureLocalStorage::hasAccessToken()
{
    const qint64 noted = m_operations.generation();
    const async::Future<bool> stored = m_operations.run<bool>([this, noted]() -> QCoro::Task<bool> {
        const bool removalPending = co_await retryPendingRemoval(noted);
        if (removalPending)
            co_return false;
        const std::optional<QString> text = co_await m_store.read(m_sessionKey);
        co_return text.has_value();
    });
    try {
        const bool has = co_await stored;
        co_return has;
    } catch (...) {
        logFailure(QStringLiteral("[SecureSession] hasAccessToken 조회 실패(세션 없음으로 처리): "));
        noticeIfUnavailable(std::current_exception());
        co_return false;
    }
}

QCoro::Task<std::optional<QByteArray>> SecureLocalStorage::accessToken()
{
    const qint64 noted = m_operations.generation();
    const async::Future<std::optional<QByteArray>> stored
        = m_operations.run<std::optional<QByteArray>>([this, noted]() -> QCoro::Task<std::optional<QByteArray>> {
              const bool removalPending = co_await retryPendingRemoval(noted);
              if (removalPending)
                  co_return std::nullopt;
              const std::optional<QString> text = co_await m_store.read(m_sessionKey);
              if (!text)
                  co_return std::nullopt;
              co_return text->toUtf8();
          });
    try {
        std::optional<QByteArray> json = co_await stored;
        co_return json;
    } catch (...) {
        logFailure(QStringLiteral("[SecureSession] accessToken 조회 실패(세션 없음으로 처리): "));
        noticeIfUnavailable(std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<void> SecureLocalStorage::persistSession(QByteArray json)
{
    const qint64 noted = m_operations.raiseGeneration();
    const async::Future<void> written
        = m_operations.run<void>([this, json = std::move(json), noted]() -> QCoro::Task<void> {
              co_await writeSession(QString::fromUtf8(json));
              co_await clearRemovalPendingIfNewest(noted);
          });
    try {
        co_await written;
    } catch (...) {
        logFailure(QStringLiteral("[SecureSession] persistSession 실패: "));
    }
}

QCoro::Task<void> SecureLocalStorage::removePersistedSession()
{
    const qint64 noted = m_operations.raiseGeneration();
    // Set before the delete starts, so a delete that never completes still leaves its trace.
    const async::Future<void> marked = m_operations.mark<void>([this]() -> QCoro::Task<void> {
        setRemovalPending(true);
        co_return;
    });
    const async::Future<void> removed = m_operations.run<void>([this, marked, noted]() -> QCoro::Task<void> {
        co_await marked;
        co_await m_store.remove(m_sessionKey);
        co_await clearRemovalPendingIfNewest(noted);
    });
    try {
        co_await removed;
    } catch (...) {
        logFailure(QStringLiteral("[SecureSession] removePersistedSession 실패(삭제 미완 표시 유지): "));
    }
}

QCoro::Task<void> SecureLocalStorage::writeSession(const QString &text)
{
    try {
        co_await m_store.write(m_sessionKey, text);
    } catch (...) {
        noticeSaveFailure();
        throw;
    }
}

QCoro::Task<bool> SecureLocalStorage::retryPendingRemoval(qint64 notedGeneration)
{
    co_await m_operations.marksSettled();
    if (!removalPending())
        co_return false;
    try {
        co_await m_store.remove(m_sessionKey);
        co_await clearRemovalPendingIfNewest(notedGeneration);
    } catch (...) {
        logFailure(QStringLiteral("[SecureSession] 남은 세션 재삭제 실패(세션 없음으로 처리): "));
    }
    // Acted either way: a session whose removal was asked for is never handed out again.
    co_return true;
}

QCoro::Task<void> SecureLocalStorage::clearRemovalPendingIfNewest(qint64 notedGeneration)
{
    const async::Future<void> cleared = m_operations.mark<void>([this, notedGeneration]() -> QCoro::Task<void> {
        // A newer write or removal owns the marker now; an older operation clearing it could let a later
        // unfinished removal be forgotten.
        if (m_operations.generation() == notedGeneration)
            setRemovalPending(false);
        co_return;
    });
    co_await cleared;
}

bool SecureLocalStorage::removalPending() const
{
    return m_preferences.getBool(removalPendingKey()).value_or(false);
}

void SecureLocalStorage::setRemovalPending(bool pending)
{
    const bool saved
        = pending ? m_preferences.setBool(removalPendingKey(), true) : m_preferences.remove(removalPendingKey());
    // The preference store still holds the change for this run; only the next start may not see it.
    if (!saved)
        log::write(QStringLiteral("[SecureSession] 삭제 미완 표시 기록 실패: ")
            + (pending ? QStringLiteral("설정") : QStringLiteral("해제")));
}

void SecureLocalStorage::noticeIfUnavailable(const std::exception_ptr &failure)
{
    if (storeUnavailable(failure))
        noticeSaveFailure();
}

void SecureLocalStorage::noticeSaveFailure()
{
    if (m_saveFailureNoticed || !m_saveFailureNotice)
        return;
    m_saveFailureNoticed = true;
    m_saveFailureNotice(saveFailedMessage);
}

std::unique_ptr<SecureLocalStorage> appSessionStorage(securestore::SecretStore &store, prefs::Preferences &preferences)
{
    return std::make_unique<SecureLocalStorage>(appSessionKey(), store, preferences);
}

} // namespace tavoni
