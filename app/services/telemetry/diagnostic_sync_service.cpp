/*
 * Sends stored diagnostic records in batches and remembers per account how far it got.
 * notifyNewEvent() arms one timer, which runs triggerSync(); that applies the throttle and calls
 * syncNow(), which handles upload events and then drop records. Both kinds go through
 * sendInBatches() and differ in their watermark in the preferences: a sequence number for uploads,
 * a timestamp for drops. A watermark moves only after its batch was accepted, so a record may be
 * sent twice if a pass breaks off in between.
 */
#include "app/services/telemetry/diagnostic_sync_service.h"

#include "app/services/session/refresh_guard.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString diagnosticSyncTag = QStringLiteral("[diagnostics] ");

QString watermarkKeyFor(const QString &prefix, const QString &accountId)
{
    return prefix + QLatin1Char('.') + accountId;
}

std::optional<time::Instant> timestampOf(const QJsonObject &record)
{
    const QJsonValue timestamp = record.value(QStringLiteral("timestamp"));
    // A missing field is no string either, so it also gives none.
    if (!timestamp.isString())
        return std::nullopt;
    return time::parseIso(timestamp.toString());
}

// A sequence the store wrote as 3.0 is 3; anything that is no integer counts as 0, never above a watermark.
qint64 sequenceOf(const QJsonObject &record)
{
    const QJsonValue sequence = record.value(QStringLiteral("sequence"));
    if (!sequence.isDouble())
        return 0;
    const double number = sequence.toDouble();
    // 3.5 is cut to 3, no longer equals itself and so counts as 0.
    return number == double(qint64(number)) ? qint64(number) : 0;
}

bool stillOwnedBy(const QString &accountId)
{
    // With nobody signed in the current id is none, which equals no account, so this is false.
    return RefreshGuard::currentAccountId() == accountId;
}

} // namespace

// m_self points back to this object without owning it. The timer callback keeps only a weak
// reference to it, which expires with the service.
DiagnosticSyncService::DiagnosticSyncService(Parts parts)
    : m_parts(std::move(parts))
    , m_self(std::make_shared<DiagnosticSyncService *>(this))
{
}

DiagnosticSyncService::~DiagnosticSyncService()
{
    // The id belongs to the timer source that gave it, so it is cancelled only while that source
    // still lives.
    if (m_debounceTimer && !m_timerSource.expired())
        async::timers().cancel(m_debounceTimer);
}

void DiagnosticSyncService::notifyNewEvent()
{
    try {
        // A waiting timer is neither restarted nor pushed back: a burst of records leads to one
        // sync, timed from the first of them.
        if (m_debounceTimer)
            return;
        const std::optional<QString> accountId = RefreshGuard::currentAccountId();
        if (!accountId)
            return;
        time::Micros delay = debounce;
        if (const auto last = m_lastAttemptAtByUser.constFind(*accountId); last != m_lastAttemptAtByUser.constEnd()) {
            // Were the throttle 60 s and the last attempt 20 s ago, 40 s would remain; if that is
            // longer than the debounce, the timer waits 40 s plus the slack. Without the slack a
            // timer firing slightly early would be refused by triggerSync(), with no other timer
            // set.
            const time::Micros remaining = throttle - (time::clock().monotonic() - *last);
            if (remaining > debounce)
                delay = remaining + throttleSlack;
        }
        m_timerSource = async::timers().lifetime();
        m_debounceTimer
            = async::timers().start(delay, async::guarded(diagnosticSyncTag, [self = std::weak_ptr(m_self)] {
                  const auto alive = self.lock();
                  if (!alive)
                      return;
                  (*alive)->m_debounceTimer = 0;
                  // The timer id is cleared before this, so a record noted while the pass runs can
                  // arm the next timer.
                  async::spawn((*alive)->triggerSync(), diagnosticSyncTag);
              }));
    } catch (...) {
        // A sync that cannot be scheduled waits for the next record or sign-in.
    }
}

QCoro::Task<void> DiagnosticSyncService::triggerSync()
{
    // The account is read again, since another may have signed in while the timer ran. With none,
    // syncNow() returns at once.
    if (const std::optional<QString> accountId = RefreshGuard::currentAccountId()) {
        const time::Micros now = time::clock().monotonic();
        const auto last = m_lastAttemptAtByUser.constFind(*accountId);
        if (last != m_lastAttemptAtByUser.constEnd() && now - *last < throttle)
            co_return;
        // Taken before the pass, so a pass that fails also holds the next one back.
        m_lastAttemptAtByUser.insert(*accountId, now);
    }
    QCoro::Task<void> pass = syncNow();
    co_await std::move(pass);
}

QCoro::Task<void> DiagnosticSyncService::syncNow()
{
    // Both passes get this one id. If the account changes during the first, sendInBatches() sends
    // nothing in the second.
    const std::optional<QString> accountId = RefreshGuard::currentAccountId();
    if (!accountId)
        co_return;
    try {
        QCoro::Task<void> uploads = syncUpload(*accountId);
        co_await std::move(uploads);
    } catch (...) {
        // The drop records go all the same.
    }
    try {
        QCoro::Task<void> drops = syncListParse(*accountId);
        co_await std::move(drops);
    } catch (...) {
    }
}

QCoro::Task<void> DiagnosticSyncService::syncUpload(QString accountId)
{
    const QString key = watermarkKeyFor(uploadWatermarkPrefix, accountId);
    // A missing watermark counts as 0, so only sequences from 1 up are ever sent.
    const qint64 watermark = m_parts.preferences.getInt(key).value_or(0);
    QCoro::Task<QList<QJsonObject>> reading = m_parts.uploadEvents();
    QList<QJsonObject> events = co_await std::move(reading);
    events.removeIf([watermark](const QJsonObject &event) { return sequenceOf(event) <= watermark; });
    // The order matters because the last record of a batch becomes the watermark. With watermark 5
    // and sequences 7, 5, 6, the records 6 and 7 go out in that order and 7 is stored; unsorted,
    // storing 6 last would send 7 again.
    std::stable_sort(events.begin(), events.end(),
        [](const QJsonObject &a, const QJsonObject &b) { return sequenceOf(a) < sequenceOf(b); });
    QCoro::Task<void> sending = sendInBatches(std::move(events), QStringLiteral("upload"), accountId,
        [this, key](const QJsonObject &last) { m_parts.preferences.setInt(key, sequenceOf(last)); });
    co_await std::move(sending);
}

QCoro::Task<void> DiagnosticSyncService::syncListParse(QString accountId)
{
    const QString key = watermarkKeyFor(listParseWatermarkPrefix, accountId);
    const std::optional<QString> stored = m_parts.preferences.getString(key);
    // A stored text that does not parse counts as no watermark, so every record with a timestamp
    // is sent again.
    const std::optional<time::Instant> watermark = stored ? time::parseIso(*stored) : std::nullopt;
    QList<QJsonObject> records = m_parts.dropRecords();
    // Records without a readable timestamp go first, which is why the sort and the watermark step
    // below can dereference theirs.
    records.removeIf([&watermark](const QJsonObject &record) {
        const std::optional<time::Instant> at = timestampOf(record);
        return !at || (watermark && *at <= *watermark);
    });
    std::stable_sort(records.begin(), records.end(),
        [](const QJsonObject &a, const QJsonObject &b) { return *timestampOf(a) < *timestampOf(b); });
    QCoro::Task<void> sending = sendInBatches(
        std::move(records), QStringLiteral("list_parse"), accountId, [this, key](const QJsonObject &last) {
            m_parts.preferences.setString(key, time::formatIso(*timestampOf(last)));
        });
    co_await std::move(sending);
}

QCoro::Task<void> DiagnosticSyncService::sendInBatches(
    QList<QJsonObject> records, QString kind, QString accountId, std::function<void(const QJsonObject &)> advance)
{
    // The first refused batch ends the loop. If the second of three is refused, the watermark
    // stays at the end of the first, and the next pass starts with the second.
    for (const QList<QJsonObject> &batch : chunk(records)) {
        if (!stillOwnedBy(accountId))
            co_return;
        QCoro::Task<bool> sending = sendBatch(batch, kind);
        const bool accepted = co_await std::move(sending);
        // A batch taken just as the account changed moves no watermark of either account.
        if (!accepted || !stillOwnedBy(accountId))
            co_return;
        // chunk() makes no empty batch, so there is always a last record.
        advance(batch.last());
    }
}

QCoro::Task<bool> DiagnosticSyncService::sendBatch(QList<QJsonObject> records, QString kind)
{
    QList<DiagnosticBatchItem> items;
    for (const QJsonObject &record : records)
        items.append(itemFor(kind, record));
    try {
        QCoro::Task<bool> sending = m_parts.send(std::move(items));
        const bool accepted = co_await std::move(sending);
        co_return accepted;
    } catch (...) {
        // A throwing send counts as a refusal, so the watermark stays and the records are tried
        // again later.
        co_return false;
    }
}

void DiagnosticSyncService::clearWatermarks(const std::optional<QString> &accountId)
{
    try {
        if (accountId) {
            m_parts.preferences.remove(watermarkKeyFor(uploadWatermarkPrefix, *accountId));
            m_parts.preferences.remove(watermarkKeyFor(listParseWatermarkPrefix, *accountId));
            return;
        }
        // The dot belongs to the prefix, so a key that merely begins with the same word is left
        // alone.
        const QString upload = uploadWatermarkPrefix + QLatin1Char('.');
        const QString listParse = listParseWatermarkPrefix + QLatin1Char('.');
        for (const QString &key : m_parts.preferences.keys()) {
            if (key.startsWith(upload) || key.startsWith(listParse))
                m_parts.preferences.remove(key);
        }
    } catch (...) {
        // What was not removed is removed by the next wipe; the watermarks only hold back records already sent.
    }
}

QList<QList<QJsonObject>> DiagnosticSyncService::chunk(const QList<QJsonObject> &records)
{
    QList<QList<QJsonObject>> batches;
    // mid() cuts the last batch short: were batchSize 50, 120 records would give 50, 50 and 20. No
    // records give no batches, and batchSize must be above 0 or the loop would not end.
    for (qsizetype start = 0; start < records.size(); start += batchSize)
        batches.append(records.mid(start, batchSize));
    return batches;
}

DiagnosticBatchItem DiagnosticSyncService::itemFor(const QString &kind, const QJsonObject &record)
{
    // The timestamp is parsed and written anew, so it goes out in one format; an unreadable one
    // becomes none, while the record itself is passed on unchanged.
    const std::optional<time::Instant> at = timestampOf(record);
    return { kind, record, at ? std::make_optional(time::formatIso(*at)) : std::nullopt,
        record.value(QStringLiteral("sequence")) };
}

} // namespace tavoni
