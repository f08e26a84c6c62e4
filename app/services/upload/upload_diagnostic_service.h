#pragma once

#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_redaction.h"
#include "app/services/upload/upload_records.h"
#include "app/services/upload/upload_services.h"
#include "platform/async/serial_chain.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

namespace prefs {
class Preferences;
}
namespace time {
class Clock;
}

/// The ring of the most recent upload events of the active upload account, kept in the preference store for the
/// diagnostics upload. Values are reduced before they are stored. All writes, replays and clears run one after
/// another in call order, and each write checks the account right before it, so no event of an account is stored
/// once the upload scope has moved on. Events asked for together (a transfer reports two per chunk) are stored
/// in one write once the last of them had its turn, so a burst costs the preference file one rewrite. UI thread
/// only.
class UploadDiagnosticService final : public UploadDiagnosticRecorder
{
public:
    static inline const QString eventsKey = QStringLiteral("tavoni_upload_diagnostics_v2");
    static inline const QString sequenceKey = QStringLiteral("tavoni_upload_diagnostics_sequence_v2");
    /// How many events the ring keeps; an event beyond it drops the oldest.
    static constexpr qsizetype capacity = 100;

    /// Told once for every event offered while an account is active; never fails.
    using NewEventNotice = std::function<void()>;

    /// The preferences, the scope and the clock must outlive the service.
    UploadDiagnosticService(
        prefs::Preferences &preferences, UploadAccountScope &scope, time::Clock &clock, NewEventNotice notifyNewEvent);
    /// Stores the events of a burst still held.
    ~UploadDiagnosticService() override;

    /// Stores the event for the active account and tells the diagnostics sync; completes when the event was
    /// handled. Without an active account nothing is stored or told. Never fails.
    QCoro::Task<void> record(UploadDiagnosticEvent event);
    /// The same with only a result.
    QCoro::Task<void> record(QString eventName, QString sourceKind, QString result) override;

    /// The stored events, oldest first, once every write queued before has run; an entry that is not JSON fails
    /// the read, one that is JSON but no object is left out.
    QCoro::Task<QList<QJsonObject>> readRecentEventsForTest();
    /// Hands the stored events on for the active account, in the write order; nothing on this platform takes them
    /// one by one, so it completes once every earlier write ran. Never fails.
    QCoro::Task<void> replayRecentEvents();
    /// Forgets the stored events and their numbering; the next event is number 1. Never fails.
    QCoro::Task<void> clearRecentEvents();

    /// The reduced event without its time and sequence.
    static DiagnosticFields buildEvent(const UploadDiagnosticEvent &event) { return buildUploadDiagnosticEvent(event); }

private:
    /// Events taken in but not stored yet: the ring and the counter as they will be written.
    struct Burst
    {
        UploadAccountScopeToken token;
        QStringList stored;
        qint64 sequence = 0;
        async::Promise<void> written;
    };

    /// Adds the event to the burst; the burst's completion, or none when the event was not taken.
    std::optional<async::Future<void>> recordSerialized(
        const UploadAccountScopeToken &token, const UploadDiagnosticEvent &event);
    void storeBurst();
    qint64 latestStoredSequence(const QStringList &stored, qint64 counter) const;

    prefs::Preferences &m_preferences;
    UploadAccountScope &m_scope;
    time::Clock &m_clock;
    NewEventNotice m_notifyNewEvent;
    async::SerialChain m_writes;
    /// Records asked for whose turn has not come yet.
    int m_recordsWaiting = 0;
    std::optional<Burst> m_burst;
    /// Steps still queued when the service goes find it expired and do nothing.
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

/// The run's upload diagnostics; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<UploadDiagnosticService> uploadDiagnosticServiceProvider;

} // namespace tavoni
