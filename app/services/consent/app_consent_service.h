#pragma once

#include "app/services/api/account_records.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/consent/consent_service.h"
#include "platform/prefs/preferences.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tavoni {

/// The preference keys of the AI-processing consent; all of them hold for the device, not for one account.
namespace ai_consent_keys {
/// bool: the user agreed on this device.
inline const QString agreed = QStringLiteral("ai_processing_consent");
/// int: the policy version of that agreement.
inline const QString policyVersion = QStringLiteral("ai_consent_policy_version");
/// text: "3" once the server accepted the record sent from here, or the record was restored from the server.
inline const QString recordedVersion = QStringLiteral("ai_processing_consent_version");
/// text: the account that agreed.
inline const QString userId = QStringLiteral("ai_consent_user_id");
/// int: the policy version the user refused; survives sign-out.
inline const QString declinedVersion = QStringLiteral("ai_consent_declined_version");
/// bool: left by an earlier onboarding step; only ever removed.
inline const QString onboardingShown = QStringLiteral("ai_consent_onboarding_shown");
} // namespace ai_consent_keys

/// The policy version the app asks consent for.
inline constexpr qint64 aiConsentPolicyVersion = 3;
/// The server's record of that consent.
inline const ConsentItem aiConsentRecord { QStringLiteral("ai_processing"), QStringLiteral("3") };

/// A local consent write the preference store could not persist.
class ConsentStorageError : public std::runtime_error
{
public:
    explicit ConsentStorageError(const QString &key);
};

/// What to do with a local consent the server holds no live record of.
enum class LocalConsentVerdict {
    keep, // no agreement of the current policy here: nothing to do
    upload, // agreed here but never recorded on the server: send it
    leaked, // the server once recorded it and has no live record now (revoked): forget it here
};

/// The verdict for the local flag, policy version and recorded version.
LocalConsentVerdict judgeLocalConsent(bool agreed, qint64 policyVersion, const std::optional<QString> &recordedVersion);

/// True when `records` hold a live record of the current AI consent: its version, read as text, and no revocation.
bool holdsLiveAiConsent(const QList<ConsentRecord> &records);

/// The AI-processing consent of the device and its record on the server. Every step that writes checks first that
/// the account it started for is still the signed-in one, so a sign-out or switch during a wait leaves the next
/// account's copy alone; a generation counter makes a running sync give up once the user answered anew. UI thread
/// only.
class AppConsentService final : public ConsentService, public AiConsentChoice
{
public:
    struct Parts
    {
        prefs::Preferences &preferences;
        /// The user of the authentication client's current session; none when there is none.
        std::function<std::optional<QString>()> currentUserId;
        /// Sends the consent items as the account of the stamp.
        std::function<QCoro::Task<void>(QList<ConsentItem>, AccountStamp)> recordConsents;
        /// The account's consent records.
        std::function<QCoro::Task<QList<ConsentRecord>>()> getConsents;
    };

    explicit AppConsentService(Parts parts);

    QCoro::Task<bool> hasAiConsent() override;
    QCoro::Task<void> setAiConsent() override;
    QCoro::Task<void> declineAiConsent() override;
    void clearLocal() override;
    QCoro::Task<void> syncFromServer() override;
    QCoro::Task<bool> confirmAiConsent(AccountStamp stamp) override;

private:
    bool stillOwnedBy(const std::optional<QString> &userId, const AccountStamp &stamp) const;
    QCoro::Task<void> recordOnServer(std::optional<QString> userId, AccountStamp stamp);
    QCoro::Task<void> sync();
    qint64 declinedVersion() const;
    void write(const QString &key, const prefs::PrefValue &value);
    void erase(const QString &key);

    Parts m_parts;
    qint64 m_generation = 0;
};

} // namespace tavoni
