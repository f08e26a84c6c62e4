#pragma once

#include "app/services/library/queued_edit.h"
#include "app/services/library/study_check_local_edits.h"
#include "app/services/library/study_check_repository.h"
#include "platform/async/timers.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavoni {

class EditWriteGate;
class OfflineEditQueue;

/// Carries study-check ticks between the device copy and the server. A tick is written to the copy at once and
/// queued as one merged request per lecture in the offline edit queue; the queue tells the bridge what the server
/// accepted (the copy takes the later stamp) and what it refused as stale (the conflict epoch moves on and the
/// server's value is fetched). A server value replaces the copy only when nothing local is on its way and its stamp
/// is strictly later. One object of the composition root for the whole run; best effort and silent throughout.
/// UI thread only.
class StudyCheckQueueBridge
{
public:
    struct Dependencies
    {
        OfflineEditQueue &queue;
        /// Shared with the queue's sends, under the same keys.
        EditWriteGate &gate;
        /// The lecture's study check as the server holds it; fails as the backend client fails.
        std::function<QCoro::Task<StudyCheckValue>(QString lectureId)> fetch;
        /// Asks the lecture library to read the lecture's list fields again.
        std::function<QCoro::Task<void>(QString lectureId)> refreshListFields;
    };

    explicit StudyCheckQueueBridge(Dependencies dependencies);
    ~StudyCheckQueueBridge();
    StudyCheckQueueBridge(const StudyCheckQueueBridge &) = delete;
    StudyCheckQueueBridge &operator=(const StudyCheckQueueBridge &) = delete;

    /// Applies `toggles` (item index to ticked) to the device copy and queues the copy's whole set for `userId`;
    /// wakes the queue 600 ms after the last of a burst. True when the copy took the toggles (or there was nothing
    /// to do); never throws. Nothing for the sample lecture.
    QCoro::Task<bool> save(QString lectureId, QMap<qint64, bool> toggles, std::optional<QString> userId);
    /// Reads the server's value and lays it over the copy unless a tick is on its way, was made since the read
    /// began, or (unless `overwrite`) a request of the lecture is queued; never throws. `wakeQueue` sends the
    /// queued ticks first.
    QCoro::Task<void> refresh(QString lectureId, bool overwrite = false, bool wakeQueue = true);
    /// Brings back the queued ticks of a lecture whose copy is gone; never throws.
    QCoro::Task<void> restore(QString lectureId);

    /// The queue's acknowledger of a sent study-check request.
    QCoro::Task<void> onSent(QueuedEdit edit, QVariant response);
    /// The queue's acknowledger of a study-check request refused as stale.
    void onConflict(QueuedEdit edit);
    /// Makes the queue tell this bridge of sent and refused requests; until then it holds them back.
    void install();
    void uninstall();

    StudyCheckLocalEdits &localEdits() { return m_localEdits; }
    const StudyCheckLocalEdits &localEdits() const { return m_localEdits; }
    /// How many conflicts the lecture had in this run.
    qint64 epochOf(const QString &lectureId) const { return m_conflictEpoch.value(lectureId, 0); }

private:
    QCoro::Task<void> queueCopy(
        QString lectureId, qint64 epoch, qint64 clearGeneration, std::optional<QString> userId, bool *enqueued);
    QCoro::Task<std::optional<QString>> firstSaveIdFor(QString lectureId, StudyCheckValue copy);
    QCoro::Task<bool> queuedFor(QString lectureId);
    void scheduleWake();

    Dependencies m_deps;
    StudyCheckRepository m_copies;
    StudyCheckLocalEdits m_localEdits;
    QHash<QString, qint64> m_conflictEpoch;
    async::Timers::Id m_wake = 0;
};

} // namespace tavoni
