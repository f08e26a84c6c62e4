/*
 * Gives callers one interface over five separately owned library parts, so they need not know
 * which part does what. The parts arrive together in one struct at construction and stay fixed
 * afterwards. The folder list is reached through a function, which keeps provider and container
 * types out of this header.
 */
#pragma once

#include "app/services/library/library_services.h"

#include <functional>

namespace tavoni {

// Forward declarations are enough because the parts are held by reference; the source file
// includes the full types.
class AccountFileCleanup;
class FolderRepository;
class LectureRepository;
class OfflineEditQueue;
class SyncService;

/// The run's library services: each operation goes to the part that owns it.
class AppLibraryServices final : public LibraryServices
{
public:
    // Reference members make this struct copyable but not assignable, so the parts cannot be
    // swapped later. It owns none of the referenced objects, and they must outlive the services.
    struct Parts
    {
        OfflineEditQueue &queue;
        AccountFileCleanup &accountFiles;
        LectureRepository &lectures;
        FolderRepository &folders;
        std::function<void()> invalidateFolderList;
        SyncService &sync;
    };

    explicit AppLibraryServices(Parts parts);

    QCoro::Task<int> reconcileForUser(QString userId) override;
    void startOfflineQueue() override;
    void stopOfflineQueue() override;
    QCoro::Task<void> clearQueue() override;
    QCoro::Task<void> dropForOwner(QString ownerUserId) override;
    // Read this before preparing a request and pass the value to enqueueRequest, so the request
    // carries the generation it was prepared under.
    qint64 clearGeneration() const override;
    QCoro::Task<void> dropByPathPrefix(QString pathPrefix) override;
    QCoro::Task<void> dropForLecture(QString lectureId, QSet<QString> quizSessionIds) override;
    QCoro::Task<void> enqueueRequest(QueuedRequest request, qint64 clearGeneration, std::optional<QString> ownerUserId,
        std::optional<QString> mergeKey) override;
    QCoro::Task<void> flushIfOnline() override;
    QCoro::Task<void> rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime) override;
    QCoro::Task<void> runIfNeeded(QString userId) override;
    QCoro::Task<void> clearSyncState() override;
    void resetLectureCache() override;
    void resetFolderCache() override;
    void invalidateFolderListProvider() override;
    QCoro::Task<void> clearAccountFiles(QString folder, std::optional<QString> ownerUserId,
        QSet<QString> keptResultNames, ProtectedPathsSource protectedPaths, QStringList topFolders) override;
    QCoro::Task<void> retryAccountFiles(QString folder, ProtectedPathsSource protectedPaths) override;

private:
    Parts m_parts;
};

} // namespace tavoni
