#pragma once

#include "app/core/account_boundary.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tavoni {

class AttributionService;

namespace prefs {
class Preferences;
}

/// Reports what a student does with the app to the backend, one event per request: the app opened and a lecture
/// viewed (each at most once per day in Korea and account, remembered in the preferences), wrong answers reviewed
/// and a wrong answer later answered right. The sample lecture never counts. Best effort: nothing here fails or
/// reaches the user. UI thread only; what it is given must outlive it.
class EngagementService
{
public:
    /// Sends the events; with a stamp, refused once that account is no longer current.
    using Sender = std::function<QCoro::Task<void>(QVariantList events, std::optional<AccountStamp> stamp)>;

    static inline const QString appOpenKeyBase = QStringLiteral("engagement_app_open");
    static QString viewKeyBase(const QString &lectureId) { return QStringLiteral("engagement_view_") + lectureId; }

    EngagementService(prefs::Preferences &preferences, AttributionService &attribution, Sender send);

    QCoro::Task<void> recordAppOpen();
    QCoro::Task<void> recordView(QString lectureId);
    QCoro::Task<void> recordReview(QString lectureId);
    QCoro::Task<void> recordRetryCorrect(QString lectureId, QString quizSessionId, qint64 questionIndex);
    /// Passes the study on to install attribution, unless it is on the sample lecture.
    void recordStudyActivity(const QString &lectureId);

private:
    /// Sends `event` at most once per day in Korea for `keyBase` and the account of `stamp`; the day is kept only
    /// after the backend took the event while that account is still the current one.
    QCoro::Task<void> sendOncePerDay(AccountStamp stamp, QString keyBase, QVariantMap event);
    QCoro::Task<bool> send(QVariantMap event, std::optional<AccountStamp> stamp);

    prefs::Preferences &m_preferences;
    AttributionService &m_attribution;
    Sender m_send;
};

} // namespace tavoni
