#include "app/services/upload/upload_diagnostic_service.h"

#include "app/services/installed_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "platform/async/spawn.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tavoni {

namespace {

const QString uploadDiagnosticServiceTag = QStringLiteral("[UploadDiagnosticService] ");

std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    return value.toInteger();
}

} // namespace

UploadDiagnosticService::UploadDiagnosticService(
    prefs::Preferences &preferences, UploadAccountScope &scope, time::Clock &clock, NewEventNotice notifyNewEvent)
    : m_preferences(preferences)
    , m_scope(scope)
    , m_clock(clock)
    , m_notifyNewEvent(std::move(notifyNewEvent))
{
}

QCoro::Task<void> UploadDiagnosticService::record(QString eventName, QString sourceKind, QString result)
{
    return record(UploadDiagnosticEvent {
        .eventName = std::move(eventName), .sourceKind = std::move(sourceKind), .result = std::move(result) });
}

UploadDiagnosticService::~UploadDiagnosticService()
{
    storeBurst();
}

QCoro::Task<void> UploadDiagnosticService::record(UploadDiagnosticEvent event)
{
    // The account is the one active when the event happened, not when its turn in the chain comes.
    const std::optional<UploadAccountScopeToken> token = m_scope.captureActive();
    if (!token)
        co_return;
    ++m_recordsWaiting;
    auto written = std::make_shared<std::optional<async::Future<void>>>();
    async::Future<void> handled = m_writes.enqueue(
        [this, alive = std::weak_ptr<const int>(m_lifetime), token = *token, event = std::move(event),
            written]() -> QCoro::Task<void> {
            if (alive.expired())
                co_return;
            --m_recordsWaiting;
            *written = recordSerialized(token, event);
            // The last record asked for ends the burst; one asked for meanwhile joins it.
            if (m_recordsWaiting == 0)
                storeBurst();
            co_return;
        },
        uploadDiagnosticServiceTag);
    try {
        if (m_notifyNewEvent)
            m_notifyNewEvent();
    } catch (...) {
        async::reportError(uploadDiagnosticServiceTag, async::describeFailure(std::current_exception()));
    }
    co_await handled;
    if (*written) {
        const async::Future<void> stored = **written;
        co_await stored;
    }
}

std::optional<async::Future<void>> UploadDiagnosticService::recordSerialized(
    const UploadAccountScopeToken &token, const UploadDiagnosticEvent &event)
{
    if (!m_scope.isCurrent(token))
        return std::nullopt;
    // A burst of an account that is no longer current is dropped here, before this one starts.
    if (m_burst && !m_scope.isCurrent(m_burst->token))
        storeBurst();
    if (!m_burst) {
        QStringList stored = m_preferences.getStringList(eventsKey).value_or(QStringList());
        const qint64 sequence = latestStoredSequence(stored, m_preferences.getInt(sequenceKey).value_or(0));
        m_burst.emplace(Burst { token, std::move(stored), sequence, {} });
    }
    const qint64 sequence = ++m_burst->sequence;

    DiagnosticFields fields { { QStringLiteral("timestamp"), time::formatIso(m_clock.now()) },
        { QStringLiteral("sequence"), QJsonValue(sequence) } };
    fields.append(buildEvent(event));
    m_burst->stored.append(encodeDiagnosticFields(fields));
    if (m_burst->stored.size() > capacity)
        m_burst->stored.remove(0, m_burst->stored.size() - capacity);
    return m_burst->written.future();
}

void UploadDiagnosticService::storeBurst()
{
    if (!m_burst)
        return;
    Burst burst = std::move(*m_burst);
    m_burst.reset();
    // Each write is checked right before it, so the list never takes an event of an account that stopped being
    // current, even while the counter was being written. A number used up by such a counter is harmless: the next
    // event takes the one after it.
    if (m_scope.isCurrent(burst.token)) {
        const prefs::WriteBatch oneWrite(m_preferences);
        m_preferences.setInt(sequenceKey, burst.sequence);
        if (m_scope.isCurrent(burst.token))
            m_preferences.setStringList(eventsKey, burst.stored);
    }
    burst.written.setValue();
}

qint64 UploadDiagnosticService::latestStoredSequence(const QStringList &stored, qint64 counter) const
{
    // The counter key may be lost while the list survives; the last stored event still carries its number, so
    // numbering continues above it instead of repeating numbers the sync may already have sent.
    if (stored.isEmpty())
        return counter;
    const QJsonDocument last = QJsonDocument::fromJson(stored.constLast().toUtf8());
    if (!last.isObject())
        return counter;
    const std::optional<qint64> sequence = integerOf(last.object().value(QStringLiteral("sequence")));
    return sequence ? std::max(*sequence, counter) : counter;
}

QCoro::Task<QList<QJsonObject>> UploadDiagnosticService::readRecentEventsForTest()
{
    // Waits for the writes queued so far without queueing itself, so a read never holds up a write.
    const async::Future<void> tail = m_writes.idle();
    co_await tail;
    QList<QJsonObject> events;
    const QStringList stored = m_preferences.getStringList(eventsKey).value_or(QStringList());
    for (const QString &entry : stored) {
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(entry.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error("stored upload event is not JSON: " + error.errorString().toStdString());
        if (document.isObject())
            events.append(document.object());
    }
    co_return events;
}

QCoro::Task<void> UploadDiagnosticService::replayRecentEvents()
{
    if (!m_scope.captureActive())
        co_return;
    // No receiver takes the events one by one on this platform; the step keeps the replay in the chain's order,
    // so it ends after every write queued before it.
    async::Future<void> replayed = m_writes.enqueue(
        [this, alive = std::weak_ptr<const int>(m_lifetime)]() -> QCoro::Task<void> {
            if (!alive.expired())
                storeBurst();
            co_return;
        },
        uploadDiagnosticServiceTag);
    co_await replayed;
}

QCoro::Task<void> UploadDiagnosticService::clearRecentEvents()
{
    async::Future<void> cleared = m_writes.enqueue(
        [this, alive = std::weak_ptr<const int>(m_lifetime)]() -> QCoro::Task<void> {
            if (alive.expired())
                co_return;
            storeBurst();
            m_preferences.remove(eventsKey);
            m_preferences.remove(sequenceKey);
            co_return;
        },
        uploadDiagnosticServiceTag);
    co_await cleared;
}

const state::ServiceProvider<UploadDiagnosticService> uploadDiagnosticServiceProvider { QStringLiteral(
                                                                                            "uploadDiagnosticService"),
    state::Lifetime::KeepAlive, requireInstalled<UploadDiagnosticService>("the upload diagnostics") };

} // namespace tavoni
