#pragma once

#include "app/services/study/study_check_rules.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace tavoni {

namespace db {
class Database;
class WriteTxn;
} // namespace db

/// Follows one lecture's study check, made by `StudyCheckRepository::watch`: the current value once, then each
/// value that differs from the last one told (as a set of indices with its stamp). Deleting it stops the calls.
class StudyCheckWatch : public QObject
{
public:
    using OnValue = std::function<void(const std::optional<StudyCheckValue> &)>;
    using OnError = std::function<void(const QString &message)>;

    StudyCheckWatch(QString lectureId, OnValue onValue, OnError onError, QObject *parent);

private:
    enum class Step { emit, settleThenEmit };
    friend struct StudyCheckWatchSteps;
    void schedule(Step step);
    void emitCurrent();

    QString m_lectureId;
    OnValue m_onValue;
    OnError m_onError;
    std::deque<Step> m_steps;
    bool m_draining = false;
    bool m_emitted = false;
    std::optional<StudyCheckValue> m_last;
};

/// The device copy of each lecture's study checklist: the ticked indices and the server's time of the last state it
/// confirmed. Ticks are written here first; the server's answers only move the confirmed time on, and a value read
/// from the server replaces the ticks only when it is strictly newer, so the device wins over late answers. No
/// write reaches a lecture purged during this run. Holds no state: every operation works on the open local
/// database and does nothing (or answers none or false) while it is closed. UI thread only.
class StudyCheckRepository
{
public:
    /// The stored value, or none.
    std::optional<StudyCheckValue> read(const QString &lectureId) const;
    /// Tells `onValue` the current value at once and then every different one (see StudyCheckWatch); the watch is
    /// a child of `context`. While the database is closed it tells none once and follows nothing.
    StudyCheckWatch *watch(const QString &lectureId, QObject *context, StudyCheckWatch::OnValue onValue,
        StudyCheckWatch::OnError onError = {}) const;

    /// Ticks (true) and unticks (false) items; the confirmed time stays. Nothing for no toggles.
    void setItems(const QString &lectureId, const QMap<qint64, bool> &toggles);
    /// Records that the server confirmed a save of `sentIndices` at `serverUpdatedAt`, while `stillWanted`
    /// holds: the device's ticks stay (ticks made while the save travelled are kept), only the time moves on;
    /// a lecture without a row gets the sent indices.
    void acknowledgeServer(const QString &lectureId, const QList<qint64> &sentIndices,
        const std::function<bool()> &stillWanted, std::optional<time::Instant> serverUpdatedAt);
    /// Writes a value read from the server when `stillWanted` holds and it supersedes the device's; true when
    /// written.
    bool applyServerSnapshot(
        const QString &lectureId, const StudyCheckValue &server, const std::function<bool()> &stillWanted);
    /// Writes `value` only when the lecture has no row (brings back a queued tick state after the row was lost).
    void restoreIfMissing(const QString &lectureId, const StudyCheckValue &value);
    /// Deletes the lecture's rows.
    void purgeLecture(const QString &lectureId);

    /// Inside an open write transaction: stores `indices` (or keeps the row's, or `indicesIfMissing` without a
    /// row) with the later of the row's and the given server time.
    static void writeDeviceValueInOpenTxn(db::Database &database, db::WriteTxn &txn, const QString &lectureId,
        std::optional<QList<qint64>> indices, std::optional<time::Instant> serverUpdatedAt,
        const QList<qint64> &indicesIfMissing = {});
    /// Inside an open write transaction: the snapshot rule of `applyServerSnapshot`; true when written.
    static bool applyServerSnapshotInOpenTxn(
        db::Database &database, db::WriteTxn &txn, const QString &lectureId, const StudyCheckValue &server);
};

} // namespace tavoni
