#pragma once

#include <QString>

#include <optional>

namespace tavoni {

namespace prefs {
class Preferences;
}

/// A survey answer waiting to be reported, and the version of the survey it answers.
struct PendingSurvey
{
    QString answer;
    int version = 1;

    friend bool operator==(const PendingSurvey &, const PendingSurvey &) = default;
};

/// What install measurement keeps on the device until the backend has it: the acquisition survey answer of a new
/// member, per owner, across restarts and sign-outs. This build has no attribution client, so no install source is
/// ever learnt. UI thread only; the preferences must outlive it.
class InstallMeasurementLedger
{
public:
    static inline const QString surveyKey = QStringLiteral("acquisition_survey_pending");
    static inline const QString installSourceKey = QStringLiteral("attribution_install_source");
    static inline const QString installSentOwnerKey = QStringLiteral("acquisition_install_sent_owner");

    explicit InstallMeasurementLedger(prefs::Preferences &preferences);

    /// Keeps `answer` for `owner` in place of any earlier answer; throws when it cannot be kept.
    void saveSurvey(const QString &owner, const QString &answer);
    /// The answer kept for `owner`, none when there is none or it belongs to another account; throws when the
    /// kept text is not JSON.
    std::optional<PendingSurvey> pendingSurveyFor(const QString &owner) const;
    /// Forgets the answer only while it is still exactly `survey` for `owner`, so one saved meanwhile survives.
    void clearSurveyIf(const QString &owner, const PendingSurvey &survey);
    /// An install source is only reported for a sign-up the attribution client measured: never in this build.
    std::optional<QString> installSourceToSend(const QString &owner) const;
    /// Forgets an install source once it was reported; leaves it otherwise.
    void tidyInstallSource();

private:
    prefs::Preferences &m_preferences;
};

} // namespace tavoni
