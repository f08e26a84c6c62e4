#pragma once

#include "app/core/account_boundary.h"
#include "app/services/api/account_records.h"
#include "platform/http/client.h"
#include "platform/state/provider.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// The endpoint layer of the backend: one operation per endpoint, no state of its own. Each builds path, query and
/// body, sends through the backend client it was made with and reads the reply into its record; request errors
/// reach the caller unchanged, a reply of the wrong shape fails with a FormatError.
class ApiService final : public QObject
{
    Q_OBJECT

public:
    explicit ApiService(http::Client client, QObject *parent = nullptr);

    /// The backend client every operation sends through.
    http::Client &client() { return m_client; }

    // Account and session.

    /// forBoot: sent once, 8 s to connect and 8 s for the answer, so start-up never waits for retries.
    QCoro::Task<SessionStatus> getSessionStatus(bool forBoot = true);
    QCoro::Task<SessionStatus> cancelDeletion();
    QCoro::Task<AccountDeletion> deleteAccount();

    // Legal documents and consents.

    QCoro::Task<QStringList> getRequiredReconsents();
    /// Document type → version, every key and value as text (a version 3 becomes "3").
    QCoro::Task<QMap<QString, QString>> getLegalVersions();
    QCoro::Task<void> recordConsents(
        QList<ConsentItem> items, std::optional<AccountStamp> account = std::nullopt, bool age14Confirmed = false);
    /// The consents on record, as the server lists them.
    QCoro::Task<QVariantList> getConsents();

    // Notices, push and feature switches.

    /// The notices the user has not seen, as the server lists them.
    QCoro::Task<QVariantList> getUnseenNotices();
    QCoro::Task<void> markNoticeSeen(qint64 noticeId);
    QCoro::Task<void> registerPushToken(QString token);
    /// With the leaving session's token, the request goes out with it even while another session is current.
    QCoro::Task<void> unregisterPushToken(QString token, std::optional<QString> accessToken = std::nullopt);
    QCoro::Task<Capabilities> getCapabilities();

    // Reports and attribution. Events and reports are built by the reporting services and passed through.

    QCoro::Task<void> postEngagementBatch(QVariantList events, std::optional<AccountStamp> account = std::nullopt);
    QCoro::Task<void> postAudioPlayBatch(QVariantList events);
    QCoro::Task<void> postPrefetchBatch(QVariantList events);
    QCoro::Task<void> postStorageSaver(QVariantMap report);
    QCoro::Task<void> postDeviceSession(QVariantMap report);
    /// True only when the server answered {"accepted": true}.
    QCoro::Task<bool> postAcquisition(
        AccountStamp account, std::optional<QVariantMap> install, std::optional<QString> answer, int surveyVersion);

    // Seen markers of the guided tour.

    QCoro::Task<void> markSeen(QString marker, std::optional<QString> version = std::nullopt,
        std::optional<QString> outcome = std::nullopt, std::optional<int> step = std::nullopt,
        std::optional<QString> exit = std::nullopt);
    QCoro::Task<bool> hasSeenMarker();

private:
    QCoro::Task<QVariant> send(http::Request request);
    QCoro::Task<void> sendEvents(QStringList segments, QVariantList events, std::optional<AccountStamp> account = {});
    QCoro::Task<void> sendReport(QStringList segments, QVariantMap report);

    http::Client m_client;
};

/// The run's endpoint layer. The composition root installs the one over the backend client it made; without it,
/// reading the provider fails, so nothing talks to a backend nobody configured.
extern const state::Provider<ApiService> apiServiceProvider;

} // namespace tavoni
