/*
 * Builds one event map per student action and hands it to the injected sender. App opens and views
 * pass through sendOncePerDay, which compares a day kept in the preferences before sending and
 * stores the new one after acceptance; reviews and corrected answers go straight to send. Views
 * and reviews also pass the study on to the attribution service. An exception from the sender ends
 * in send, which turns it into false.
 */
#include "app/services/telemetry/engagement_service.h"

#include "app/models/sample_lecture_id.h"
#include "app/services/session/refresh_guard.h"
#include "app/services/telemetry/attribution_service.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"
#include "platform/time/kst_day.h"

namespace tavoni {

namespace {

QString nowIso()
{
    return time::formatIso(time::clock().now());
}

QVariantMap engagementEvent(const QString &type, QVariantMap members = {})
{
    // Inserted last, so these two replace members of the same name the caller passed.
    members.insert(QStringLiteral("event_type"), type);
    members.insert(QStringLiteral("occurred_at"), nowIso());
    return members;
}

} // namespace

EngagementService::EngagementService(prefs::Preferences &preferences, AttributionService &attribution, Sender send)
    : m_preferences(preferences)
    , m_attribution(attribution)
    , m_send(std::move(send))
{
}

QCoro::Task<void> EngagementService::recordAppOpen()
{
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<void> sending = sendOncePerDay(stamp, appOpenKeyBase, engagementEvent(QStringLiteral("app_open")));
    co_await std::move(sending);
}

QCoro::Task<void> EngagementService::recordView(QString lectureId)
{
    // Taken first, so the day and the request stay tied to the account that viewed the lecture
    // even when another signs in during the send.
    const AccountStamp stamp = RefreshGuard::captureAccount();
    if (isSampleLectureId(lectureId))
        co_return;
    // This and the study report run on each view; only the event below is limited to one a day.
    m_attribution.reportNoteView(lectureId);
    recordStudyActivity(lectureId);
    QCoro::Task<void> sending = sendOncePerDay(stamp, viewKeyBase(lectureId),
        engagementEvent(QStringLiteral("view"), { { QStringLiteral("lecture_id"), lectureId } }));
    co_await std::move(sending);
}

QCoro::Task<void> EngagementService::recordReview(QString lectureId)
{
    if (isSampleLectureId(lectureId))
        co_return;
    recordStudyActivity(lectureId);
    QCoro::Task<bool> sending
        = send(engagementEvent(QStringLiteral("review"), { { QStringLiteral("lecture_id"), lectureId } }), {});
    co_await std::move(sending);
}

QCoro::Task<void> EngagementService::recordRetryCorrect(QString lectureId, QString quizSessionId, qint64 questionIndex)
{
    if (isSampleLectureId(lectureId))
        co_return;
    QCoro::Task<bool> sending
        = send(engagementEvent(QStringLiteral("retry_correct"),
                   { { QStringLiteral("lecture_id"), lectureId }, { QStringLiteral("quiz_session_id"), quizSessionId },
                       { QStringLiteral("question_index"), questionIndex } }),
            {});
    co_await std::move(sending);
}

void EngagementService::recordStudyActivity(const QString &lectureId)
{
    if (!isSampleLectureId(lectureId))
        m_attribution.reportStudyDay();
}

QCoro::Task<void> EngagementService::sendOncePerDay(AccountStamp stamp, QString keyBase, QVariantMap event)
{
    // Without a signed-in user there is no account to count the day for.
    if (!stamp.accountId)
        co_return;
    // Lecture abc viewed by account u1 gives engagement_view_abc:u1, so accounts sharing a device
    // each have their own day.
    const QString key = keyBase + QLatin1Char(':') + *stamp.accountId;
    if (!RefreshGuard::isCurrentAccount(stamp))
        co_return;
    // Read once, before the send: an event sent just before midnight in Korea and accepted after
    // it marks the old day and leaves the new one open.
    const QString today = time::kstDay(time::clock().now());
    if (m_preferences.getString(key) == today)
        co_return;
    QCoro::Task<bool> sending = send(std::move(event), stamp);
    const bool accepted = co_await std::move(sending);
    // A failed send leaves the day open, so the next opening tries again; so does an account that left meanwhile.
    if (accepted && RefreshGuard::isCurrentAccount(stamp))
        m_preferences.setString(key, today);
}

QCoro::Task<bool> EngagementService::send(QVariantMap event, std::optional<AccountStamp> stamp)
{
    // The sender can throw when called as well as while awaited, so both steps lie inside the try.
    try {
        QCoro::Task<void> sending = m_send({ event }, std::move(stamp));
        co_await std::move(sending);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace tavoni
