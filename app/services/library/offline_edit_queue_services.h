#pragma once

#include "app/services/api/api_edit_request.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

/// One edit for the server, kept in the offline edit queue until it is sent.
using QueuedRequest = ApiEditRequest;

/// What start-up asks of the offline edit queue.
class OfflineEditQueueHooks
{
public:
    virtual ~OfflineEditQueueHooks() = default;
    /// `hook` is told how many queued requests of another account the queue has just dropped (always > 0).
    virtual void setOnForeignEntriesDropped(std::function<void(int dropped)> hook) = 0;
};

/// The offline edit queue as the sign-in state and the note and quiz writers use it.
class OfflineEditQueueServices
{
public:
    virtual ~OfflineEditQueueServices() = default;

    /// Gives the offline edit queue to `userId`: queued entries of other accounts are dropped (and the drop hook
    /// told); returns how many.
    virtual QCoro::Task<int> reconcileForUser(QString userId) = 0;
    /// Starts replaying the queue and watching connectivity; flushes at once when online.
    virtual void startOfflineQueue() = 0;
    /// Stops watching connectivity and forgets a scheduled flush.
    virtual void stopOfflineQueue() = 0;
    /// Empties the queue and moves `clearGeneration` on, so writers that began before store nothing.
    virtual QCoro::Task<void> clearQueue() = 0;
    /// Drops the entries `ownerUserId` queued and moves `clearGeneration` on, so its writers that began before store
    /// nothing; other accounts' entries (and entries of no account) stay.
    virtual QCoro::Task<void> dropForOwner(QString ownerUserId) = 0;
    /// The queue's clear generation as a writer reads it when it begins.
    virtual qint64 clearGeneration() const = 0;
    /// Drops the queued entries whose path begins with `pathPrefix`.
    virtual QCoro::Task<void> dropByPathPrefix(QString pathPrefix) = 0;
    /// Drops every entry that belongs to the lecture: its study-check, self-check and wrong-note writes (a new wrong
    /// note names its lecture only in its body), and the quiz attempts of `quizSessionIds`.
    virtual QCoro::Task<void> dropForLecture(QString lectureId, QSet<QString> quizSessionIds) = 0;
    /// Queues `request` for `ownerUserId` unless the queue was cleared since `clearGeneration`; replaces a queued
    /// entry of the same `mergeKey`.
    virtual QCoro::Task<void> enqueueRequest(QueuedRequest request, qint64 clearGeneration,
        std::optional<QString> ownerUserId, std::optional<QString> mergeKey)
        = 0;
    /// Completes once a replay of the queue has ended; replays only when online.
    virtual QCoro::Task<void> flushIfOnline() = 0;
    /// Moves the base time the queued entries of `mergeKey` were edited against up to `baseTime` (never back).
    virtual QCoro::Task<void> rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime) = 0;
};

} // namespace tavoni
