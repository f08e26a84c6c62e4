/*
 * Keeps one pending survey answer as a JSON object under a single preference key, with the owner
 * inside the value instead of in the key. Reading checks that owner, and clearing reads again and
 * compares before it removes anything.
 */
#include "app/services/telemetry/install_measurement_ledger.h"

#include "platform/prefs/preferences.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace tavoni {

InstallMeasurementLedger::InstallMeasurementLedger(prefs::Preferences &preferences)
    : m_preferences(preferences)
{
}

void InstallMeasurementLedger::saveSurvey(const QString &owner, const QString &answer)
{
    const QJsonObject pending { { QStringLiteral("user"), owner }, { QStringLiteral("answer"), answer },
        { QStringLiteral("version"), 1 } };
    const QString text = QString::fromUtf8(QJsonDocument(pending).toJson(QJsonDocument::Compact));
    if (!m_preferences.setString(surveyKey, text))
        throw std::runtime_error("the preference store did not keep the answer");
}

std::optional<PendingSurvey> InstallMeasurementLedger::pendingSurveyFor(const QString &owner) const
{
    const std::optional<QString> text = m_preferences.getString(surveyKey);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("the kept survey answer is not JSON");
    const QJsonObject pending = document.object();
    const QJsonValue answer = pending.value(QStringLiteral("answer"));
    // For a document that is an array, object() gave an empty object, so the lookups above find
    // nothing and this test rejects it.
    if (!document.isObject() || pending.value(QStringLiteral("user")) != QJsonValue(owner) || !answer.isString())
        return std::nullopt;
    // A version written as 2.0 is the integer 2; anything else that is no integer counts as the first survey.
    const QJsonValue version = pending.value(QStringLiteral("version"));
    // A missing version gives -1 but is no double, so it ends as 1; 2.5 truncates to 2, differs
    // from itself and also ends as 1.
    const double number = version.toDouble(-1);
    const bool integral = version.isDouble() && number == double(int(number));
    return PendingSurvey { answer.toString(), integral ? int(number) : 1 };
}

void InstallMeasurementLedger::clearSurveyIf(const QString &owner, const PendingSurvey &survey)
{
    // An empty optional never equals a survey, so another owner's answer stays; kept text that is
    // not JSON throws from here.
    if (pendingSurveyFor(owner) == survey)
        m_preferences.remove(surveyKey);
}

std::optional<QString> InstallMeasurementLedger::installSourceToSend(const QString &) const
{
    return std::nullopt;
}

void InstallMeasurementLedger::tidyInstallSource()
{
    // The presence of the owner key alone decides; its value is not compared.
    if (m_preferences.contains(installSentOwnerKey))
        m_preferences.remove(installSourceKey);
}

} // namespace tavoni
