#include "app/data/local_data_wipe_service.h"

#include "app/data/collection_schemas.h"
#include "app/data/local_database.h"

namespace tavoni {

namespace {

struct Hooks
{
    LocalDataWipeService::SyncHook resetChatStore;
    LocalDataWipeService::AsyncHook flushChatStore;
    LocalDataWipeService::AsyncHook clearBookCaches;
};

Hooks &hooks()
{
    static Hooks registered;
    return registered;
}

} // namespace

void LocalDataWipeService::setChatStoreHooks(SyncHook reset, AsyncHook flush)
{
    hooks().resetChatStore = std::move(reset);
    hooks().flushChatStore = std::move(flush);
}

void LocalDataWipeService::setBookCacheHook(AsyncHook clearAll)
{
    hooks().clearBookCaches = std::move(clearAll);
}

const QStringList &LocalDataWipeService::keptCollections()
{
    static const QStringList kept { QStringLiteral("MediaUploadJobEntity"), QStringLiteral("MediaAssetEntity"),
        QStringLiteral("MediaAssetLinkEntity") };
    return kept;
}

QCoro::Task<void> LocalDataWipeService::clearUserCollections()
{
    // Copies, so a hook that registers or unregisters while it runs does not pull the function from under itself.
    const Hooks current = hooks();
    if (current.resetChatStore)
        current.resetChatStore();
    if (current.flushChatStore)
        co_await current.flushChatStore();
    if (current.clearBookCaches)
        co_await current.clearBookCaches();

    db::Database &database = LocalDatabase::instance();
    QStringList names;
    for (const db::CollectionSchema *schema : allCollectionSchemas()) {
        if (!keptCollections().contains(schema->name))
            names.append(schema->name);
    }
    // One transaction: a reader sees the account's data or none of it, never a part.
    database.writeTxn([&](db::WriteTxn &txn) { database.clearCollections(txn, names); });
}

} // namespace tavoni
