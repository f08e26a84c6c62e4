#include "app/data/local_data_wipe_service.h"

#include "app/data/collection_schemas.h"
#include "app/data/local_database.h"

#include <exception>

namespace tavoni {

void LocalDataWipeService::setChatStoreHooks(SyncHook reset, AsyncHook flush, SyncHook open)
{
    m_resetChatStore = std::move(reset);
    m_flushChatStore = std::move(flush);
    m_openChatStore = std::move(open);
}

void LocalDataWipeService::setBookCacheHook(AsyncHook clearAll)
{
    m_clearBookCaches = std::move(clearAll);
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
    const SyncHook resetChatStore = m_resetChatStore;
    const AsyncHook flushChatStore = m_flushChatStore;
    const AsyncHook clearBookCaches = m_clearBookCaches;
    const SyncHook openChatStore = m_openChatStore;
    // Until the clear ended, the disk still holds the leaving account's chat: the store stays closed to it until
    // then, and must not stay closed after a failure either.
    std::exception_ptr failure;
    try {
        if (resetChatStore)
            resetChatStore();
        if (flushChatStore)
            co_await flushChatStore();
        if (clearBookCaches)
            co_await clearBookCaches();

        db::Database &database = LocalDatabase::instance();
        QStringList names;
        for (const db::CollectionSchema *schema : allCollectionSchemas()) {
            if (!keptCollections().contains(schema->name))
                names.append(schema->name);
        }
        // One transaction: a reader sees the account's data or none of it, never a part.
        database.writeTxn([&](db::WriteTxn &txn) { database.clearCollections(txn, names); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (openChatStore)
        openChatStore();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tavoni
