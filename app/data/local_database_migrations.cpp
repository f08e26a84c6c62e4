#include "app/data/local_database_migrations.h"

#include "platform/log/log.h"
#include "platform/prefs/preferences.h"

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
    if (stored >= currentVersion) {
        // A newer build wrote this data. Its extra tables and columns survive (nothing is ever dropped), so the
        // data is used as it is and the version is kept for when that build returns.
        if (stored > currentVersion) {
            log::write(QStringLiteral("[LocalDatabaseMigrations] 저장된 스키마 버전 %1이(가) 이 빌드의 %2보다 높음: "
                                      "그대로 사용")
                           .arg(stored)
                           .arg(currentVersion));
        }
        co_return;
    }

    if (stored != 0) {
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

    if (!preferences.setInt(versionKey, currentVersion)) {
        // The store keeps the value for this run and writes it with its next successful change; failing the start
        // for it would cost more than running the gate once more at the next start.
        log::write(QStringLiteral("[LocalDatabaseMigrations] 스키마 버전 저장 실패"));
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
