/*
 * Keeps the user's answer on AI processing in local preferences and matches it with the server's
 * consent records. setAiConsent writes locally and then uploads; confirmAiConsent uploads first
 * and writes locally only after the server accepted. Setting, declining and clearing raise
 * m_generation, which stops a sync already under way. An account can change during an await, so
 * code that goes on to write checks the owner again first.
 */
#include "app/services/consent/app_consent_service.h"

#include "app/services/session/refresh_guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString appConsentServiceTag = QStringLiteral("[consent] ");

} // namespace

ConsentStorageError::ConsentStorageError(const QString &key)
    : std::runtime_error(QStringLiteral("동의 기록을 저장하지 못했어요: %1").arg(key).toStdString())
{
}

// Meant for the case where the server shows no live consent. An agreement to the current version
// never noted as recorded gives `upload`; one noted as recorded gives `leaked`, since the server
// had it and shows it no more. No agreement, or one to another version, gives `keep`.
LocalConsentVerdict judgeLocalConsent(bool agreed, qint64 policyVersion, const std::optional<QString> &recordedVersion)
{
    if (!agreed || policyVersion != aiConsentPolicyVersion)
        return LocalConsentVerdict::keep;
    return recordedVersion == aiConsentRecord.version ? LocalConsentVerdict::leaked : LocalConsentVerdict::upload;
}

// One unrevoked match is enough, wherever it stands: a revoked record beside a live one doesn't
// cancel it. An empty list gives false.
bool holdsLiveAiConsent(const QList<ConsentRecord> &records)
{
    for (const ConsentRecord &record : records) {
        if (record.type == aiConsentRecord.type && record.version == aiConsentRecord.version && !record.revokedAt)
            return true;
    }
    return false;
}

AppConsentService::AppConsentService(Parts parts)
    : m_parts(std::move(parts))
{
}

QCoro::Task<bool> AppConsentService::hasAiConsent()
{
    const prefs::Preferences &store = m_parts.preferences;
    // A refusal outweighs a stored agreement. It holds up to its own version: with policy 3
    // current, a refusal of 2 no longer counts.
    if (declinedVersion() >= aiConsentPolicyVersion)
        co_return false;
    if (!store.getBool(ai_consent_keys::agreed).value_or(false)
        || store.getInt(ai_consent_keys::policyVersion).value_or(0) < aiConsentPolicyVersion)
        co_return false;
    const std::optional<QString> user = m_parts.currentUserId();
    // The has_value check matters: signed out with no stored id, two empty optionals would compare
    // equal and pass as consent.
    co_return user.has_value() && store.getString(ai_consent_keys::userId) == user;
}

QCoro::Task<void> AppConsentService::setAiConsent()
{
    // Raised before the first write, so a sync waiting for the server can't put its older view
    // over this answer.
    ++m_generation;
    const AccountStamp stamp = RefreshGuard::captureAccount();
    const std::optional<QString> user = m_parts.currentUserId();
    if (!stillOwnedBy(user, stamp))
        co_return;
    // The first write that fails throws and skips the rest, the upload included.
    write(ai_consent_keys::agreed, true);
    erase(ai_consent_keys::declinedVersion);
    write(ai_consent_keys::policyVersion, aiConsentPolicyVersion);
    if (user)
        write(ai_consent_keys::userId, *user);
    QCoro::Task<void> recording = recordOnServer(user, stamp);
    co_await std::move(recording);
}

QCoro::Task<void> AppConsentService::declineAiConsent()
{
    ++m_generation;
    // Goes first: even if a later step throws, hasAiConsent already answers false.
    write(ai_consent_keys::agreed, false);
    erase(ai_consent_keys::policyVersion);
    erase(ai_consent_keys::recordedVersion);
    erase(ai_consent_keys::userId);
    write(ai_consent_keys::declinedVersion, aiConsentPolicyVersion);
    co_return;
}

// With the refusal kept, hasAiConsent goes on answering false after a change of account, until a
// consent erases it or the policy version moves past it.
void AppConsentService::clearLocal()
{
    ++m_generation;
    // The refusal stays: it was the user's answer, not this account's data.
    erase(ai_consent_keys::agreed);
    erase(ai_consent_keys::recordedVersion);
    erase(ai_consent_keys::policyVersion);
    erase(ai_consent_keys::onboardingShown);
    erase(ai_consent_keys::userId);
}

QCoro::Task<bool> AppConsentService::confirmAiConsent(AccountStamp stamp)
{
    const std::optional<QString> user = stamp.accountId;
    if (!user || !stillOwnedBy(user, stamp))
        co_return false;
    // A failed upload reaches the caller before anything local has changed, unlike in
    // setAiConsent.
    QCoro::Task<void> recording = m_parts.recordConsents({ aiConsentRecord }, stamp);
    co_await std::move(recording);
    if (!stillOwnedBy(user, stamp))
        co_return false;
    // Each write checks again: a sign-out may run between them (a failed write lets the caller's handler run).
    const QList<std::pair<QString, std::optional<prefs::PrefValue>>> writes {
        { ai_consent_keys::userId, prefs::PrefValue(*user) },
        { ai_consent_keys::agreed, prefs::PrefValue(true) },
        { ai_consent_keys::policyVersion, prefs::PrefValue(aiConsentPolicyVersion) },
        { ai_consent_keys::recordedVersion, prefs::PrefValue(aiConsentRecord.version) },
        { ai_consent_keys::declinedVersion, std::nullopt },
    };
    // An empty value means erase. The old refusal goes last, so while the other keys are half
    // written hasAiConsent still answers false if there was one.
    for (const auto &[key, value] : writes) {
        if (!stillOwnedBy(user, stamp))
            co_return false;
        if (value)
            write(key, *value);
        else
            erase(key);
    }
    // A sign-out after the last write still turns the result to false.
    co_return stillOwnedBy(user, stamp);
}

QCoro::Task<void> AppConsentService::syncFromServer()
{
    // Failed requests and failed local writes both end here, so the caller sees no error.
    try {
        QCoro::Task<void> syncing = sync();
        co_await std::move(syncing);
    } catch (...) {
        log::write(appConsentServiceTag + QStringLiteral("동의 맞추기 실패(무시): ")
            + async::describeFailure(std::current_exception()));
    }
}

QCoro::Task<void> AppConsentService::sync()
{
    const qint64 generation = m_generation;
    const AccountStamp stamp = RefreshGuard::captureAccount();
    const std::optional<QString> user = m_parts.currentUserId();
    if (!user)
        co_return;
    // Goes on only while no newer local answer came, the account is the same and no current
    // refusal is stored.
    const auto goesOn = [this, generation, stamp, user] {
        return generation == m_generation && stillOwnedBy(user, stamp) && declinedVersion() < aiConsentPolicyVersion;
    };
    if (!goesOn())
        co_return;
    // Read before the request, unlike the two versions below. If confirmAiConsent stores a first
    // consent while an older list is on its way, this is still false and the verdict is `keep`,
    // not `leaked`.
    const bool agreedHere = m_parts.preferences.getBool(ai_consent_keys::agreed).value_or(false);
    QCoro::Task<QList<ConsentRecord>> asking = m_parts.getConsents();
    const QList<ConsentRecord> records = co_await std::move(asking);
    if (!goesOn())
        co_return;

    if (holdsLiveAiConsent(records)) {
        const QList<std::pair<QString, prefs::PrefValue>> restore {
            { ai_consent_keys::agreed, prefs::PrefValue(true) },
            { ai_consent_keys::policyVersion, prefs::PrefValue(aiConsentPolicyVersion) },
            { ai_consent_keys::recordedVersion, prefs::PrefValue(aiConsentRecord.version) },
            { ai_consent_keys::userId, prefs::PrefValue(*user) },
        };
        for (const auto &[key, value] : restore) {
            // Checked before each key, so a change of account or a new answer stops the restore
            // midway.
            if (!goesOn())
                co_return;
            write(key, value);
        }
        co_return;
    }

    const prefs::Preferences &store = m_parts.preferences;
    switch (judgeLocalConsent(agreedHere, store.getInt(ai_consent_keys::policyVersion).value_or(0),
        store.getString(ai_consent_keys::recordedVersion))) {
    case LocalConsentVerdict::keep:
        break;
    case LocalConsentVerdict::upload: {
        QCoro::Task<void> recording = recordOnServer(user, stamp);
        co_await std::move(recording);
        break;
    }
    case LocalConsentVerdict::leaked:
        // No refusal is stored here, so the user counts as not having answered, not as having
        // declined.
        write(ai_consent_keys::agreed, false);
        erase(ai_consent_keys::policyVersion);
        erase(ai_consent_keys::recordedVersion);
        erase(ai_consent_keys::onboardingShown);
        erase(ai_consent_keys::userId);
        break;
    }
}

bool AppConsentService::stillOwnedBy(const std::optional<QString> &userId, const AccountStamp &stamp) const
{
    // Two missing user ids also match, which lets setAiConsent write while signed out.
    return m_parts.currentUserId() == userId && RefreshGuard::isCurrentAccount(stamp);
}

QCoro::Task<void> AppConsentService::recordOnServer(std::optional<QString> userId, AccountStamp stamp)
{
    if (!stillOwnedBy(userId, stamp))
        co_return;
    // A consent given offline stays local and unrecorded; the next sync uploads it.
    try {
        QCoro::Task<void> recording = m_parts.recordConsents({ aiConsentRecord }, stamp);
        co_await std::move(recording);
        // Noted only after the server accepted; judgeLocalConsent later tells `leaked` from
        // `upload` by this key.
        if (stillOwnedBy(userId, stamp))
            write(ai_consent_keys::recordedVersion, aiConsentRecord.version);
    } catch (...) {
        log::write(appConsentServiceTag + QStringLiteral("동의 기록 보내기 실패(다음 동기화 때 다시): ")
            + async::describeFailure(std::current_exception()));
    }
}

qint64 AppConsentService::declinedVersion() const
{
    // No stored refusal reads as 0, below any positive policy version.
    return m_parts.preferences.getInt(ai_consent_keys::declinedVersion).value_or(0);
}

void AppConsentService::write(const QString &key, const prefs::PrefValue &value)
{
    if (!m_parts.preferences.setValue(key, value))
        throw ConsentStorageError(key);
}

void AppConsentService::erase(const QString &key)
{
    if (!m_parts.preferences.remove(key))
        throw ConsentStorageError(key);
}

} // namespace tavoni
