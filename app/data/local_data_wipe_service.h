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
/// The chat store and the book page cache register their parts here when they are made, so this layer does not
/// depend on them; a part not registered is skipped.
class LocalDataWipeService
{
public:
    using SyncHook = std::function<void()>;
    using AsyncHook = std::function<QCoro::Task<void>()>;

    /// `reset` drops the chat store's in-memory data at once; `flush` waits until its queued writes have landed,
    /// so none lands after the clear. An empty function unregisters.
    static void setChatStoreHooks(SyncHook reset, AsyncHook flush);
    /// Empties the page and figure image caches.
    static void setBookCacheHook(AsyncHook clearAll);

    /// The collections the wipe leaves alone.
    static const QStringList &keptCollections();

    /// Runs chat reset, chat flush and the image-cache clear in that order, then clears the collections. Fails
    /// when the database is not open (db::NotOpen, after the hooks ran), when it lacks one of the collections
    /// (db::StateError) or with any error of the clear; then no collection is cleared. A failing hook stops the
    /// wipe with its error before anything is cleared. The hooks' own effects are not undone.
    static QCoro::Task<void> clearUserCollections();
};

} // namespace tavoni
