#pragma once

#include "app/core/account_boundary.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// One consent to record: the document type ("ai_processing", "terms", …) and the version accepted.
struct ConsentItem
{
    QString type;
    QString version;
};

/// The endpoint layer of the backend: one operation per endpoint, no state. Each builds path, query and body, sends
/// through the shared client and reads the reply; request errors reach the caller unchanged, a reply of the wrong
/// shape fails with a FormatError.
class ApiService
{
public:
    // Account and session.

    /// forBoot: sent once, 8 s to connect and 8 s for the answer, so start-up never waits for retries.
    static QCoro::Task<QVariantMap> getSessionStatus(bool forBoot = true);
    static QCoro::Task<QVariantMap> cancelDeletion();
    static QCoro::Task<QVariantMap> deleteAccount();

    // Legal documents and consents.

    static QCoro::Task<QStringList> getRequiredReconsents();
    /// Document type → version, every key and value as text (a version 3 becomes "3").
    static QCoro::Task<QMap<QString, QString>> getLegalVersions();
    static QCoro::Task<void> recordConsents(
        QList<ConsentItem> items, std::optional<AccountStamp> account = std::nullopt, bool age14Confirmed = false);
    static QCoro::Task<QVariantList> getConsents();

    // Notices, push and feature switches.

    static QCoro::Task<QVariantList> getUnseenNotices();
    static QCoro::Task<void> markNoticeSeen(qint64 noticeId);
    static QCoro::Task<void> registerPushToken(QString token);
    /// With the leaving session's token, the request goes out with it even while another session is current.
    static QCoro::Task<void> unregisterPushToken(QString token, std::optional<QString> accessToken = std::nullopt);
    static QCoro::Task<QVariantMap> getCapabilities();

    // Reports and attribution.

    static QCoro::Task<void> postEngagementBatch(
        QVariantList events, std::optional<AccountStamp> account = std::nullopt);
    static QCoro::Task<void> postAudioPlayBatch(QVariantList events);
    static QCoro::Task<void> postPrefetchBatch(QVariantList events);
    static QCoro::Task<void> postStorageSaver(QVariantMap report);
    static QCoro::Task<void> postDeviceSession(QVariantMap report);
    /// True only when the server answered {"accepted": true}.
    static QCoro::Task<bool> postAcquisition(
        AccountStamp account, std::optional<QVariantMap> install, std::optional<QString> answer, int surveyVersion);

    // Seen markers of the guided tour.

    static QCoro::Task<void> markSeen(QString marker, std::optional<QString> version = std::nullopt,
        std::optional<QString> outcome = std::nullopt, std::optional<int> step = std::nullopt,
        std::optional<QString> exit = std::nullopt);
    static QCoro::Task<bool> hasSeenMarker();
};

} // namespace tavoni
