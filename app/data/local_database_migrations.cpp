#include "app/data/local_database_migrations.h"

#include "platform/log/log.h"
#include "platform/prefs/preferences.h"

#include <stdexcept>

namespace tavoni {

const LocalDatabaseMigrations::Steps &LocalDatabaseMigrations::migrations()
{
    static const Steps steps;
    return steps;
}

QCoro::Task<void> LocalDatabaseMigrations::runIfNeeded(db::Database &database, prefs::Preferences &preferences)
{
    co_await runIfNeeded(database, preferences, migrations());
}

QCoro::Task<void> LocalDatabaseMigrations::runIfNeeded(
    db::Database &database, prefs::Preferences &preferences, Steps steps)
{
    const qint64 stored = preferences.getInt(versionKey).value_or(0);
    if (stored > currentVersion) {
        // A newer build wrote this data. Its extra tables and columns survive (nothing is ever dropped), so the
        // data is used as it is and the version is kept for when that build returns.
        log::write(QStringLiteral("[LocalDatabaseMigrations] 저장된 스키마 버전 %1이(가) 이 빌드의 %2보다 높음: "
                                  "그대로 사용")
                       .arg(stored)
                       .arg(currentVersion));
    }

    if (stored != 0 && stored < currentVersion) {
        for (qint64 version = stored + 1; version <= currentVersion; ++version) {
            const auto step = steps.find(version);
            if (step == steps.end())
                continue;
            bool failed = false;
            try {
                co_await step->second(database);
            } catch (const std::exception &error) {
                failed = true;
                log::write(QStringLiteral("[LocalDatabaseMigrations] 버전 %1 마이그레이션 실패, 동기화 데이터 비움: %2")
                               .arg(version)
                               .arg(QString::fromUtf8(error.what())));
            } catch (...) {
                failed = true;
                log::write(QStringLiteral("[LocalDatabaseMigrations] 버전 %1 마이그레이션 실패, 동기화 데이터 비움")
                               .arg(version));
            }
            if (failed) {
                fallbackClearSyncedData(database);
                break;
            }
        }
    }

    // After the steps, which may first have removed rows that share a new key; before the version, so that when
    // rows still break an index the steps run again at the next start instead of being skipped for good.
    database.createDeferredIndexes();

    if (stored >= currentVersion)
        co_return;
    if (!preferences.setInt(versionKey, currentVersion)) {
        // Left unstored, the version would run steps that already ran over data they already changed.
        throw std::runtime_error("the local database's schema version could not be stored");
    }
}

void LocalDatabaseMigrations::fallbackClearSyncedData(db::Database &database)
{
    database.writeTxn([&](db::WriteTxn &txn) {
        database.clearCollections(txn,
            { QStringLiteral("LectureEntity"), QStringLiteral("LectureResultEntity"), QStringLiteral("CategoryEntity"),
                QStringLiteral("FolderEntity") });
    });
}

} // namespace tavoni
