#pragma once

#include <qcoro/qcorotask.h>

#include <QStringList>

#include <functional>

namespace tavoni {

/// The local-database step of the account wipe: forgets the leaving account's in-memory chat data and cached page
/// images, then empties every collection except the three media ones in one write transaction. The media
/// collections stay because their rows carry their owning account and are removed per account once that
/// account's uploads have stopped.
///
/// The chat store and the book page cache register their parts on the run's one service when they are made, so
/// this layer does not depend on them; a part not registered is skipped. Each service runs only its own hooks.
class LocalDataWipeService
{
public:
    using SyncHook = std::function<void()>;
    using AsyncHook = std::function<QCoro::Task<void>()>;

    LocalDataWipeService() = default;
    // The hooks are registered on one object; a copy would leave a registration behind on the other.
    LocalDataWipeService(const LocalDataWipeService &) = delete;
    LocalDataWipeService &operator=(const LocalDataWipeService &) = delete;

    /// `reset` stops the chat's work and drops the chat store's in-memory data at once, keeping the store from the
    /// disk until `open`; `flush` waits until its queued writes have landed, so none lands after the clear. `open`
    /// runs on every way out once `reset` ran, the failed ones too. An empty function unregisters.
    void setChatStoreHooks(SyncHook reset, AsyncHook flush, SyncHook open);
    /// Empties the page and figure image caches.
    void setBookCacheHook(AsyncHook clearAll);

    /// The collections the wipe leaves alone.
    static const QStringList &keptCollections();

    /// Runs chat reset, chat flush and the image-cache clear in that order, then clears the collections, and
    /// reopens the chat store last, whether the wipe succeeded or not. Fails
    /// when the database is not open (db::NotOpen, after the hooks ran), when it lacks one of the collections
    /// (db::StateError) or with any error of the clear; then no collection is cleared. A failing hook stops the
    /// wipe with its error before anything is cleared. The hooks' own effects are not undone.
    QCoro::Task<void> clearUserCollections();

private:
    SyncHook m_resetChatStore;
    AsyncHook m_flushChatStore;
    SyncHook m_openChatStore;
    AsyncHook m_clearBookCaches;
};

} // namespace tavoni
