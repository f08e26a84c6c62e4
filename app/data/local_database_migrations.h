#pragma once

#include "platform/db/database.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <map>

namespace tavoni {

namespace prefs {
class Preferences;
}

/// The schema-version gate that runs right after the database is opened. The version the stored data was last
/// brought to lives in the preference store, not in the database.
class LocalDatabaseMigrations
{
public:
    static constexpr qint64 currentVersion = 19;
    static inline const QString versionKey = QStringLiteral("local_db_schema_version");

    /// One step that brings the stored data to its target version.
    using Step = std::function<QCoro::Task<void>(db::Database &)>;
    /// Steps by target version.
    using Steps = std::map<qint64, Step>;

    /// The steps of this build: none.
    static const Steps &migrations();

    /// A missing or 0 version (a new database) is stored as current without running anything; a current or newer
    /// version is left as it is (a newer one is logged); an older one runs the steps above it in ascending order,
    /// and a failing step clears the server-synced collections instead of running the rest. Then the unique
    /// indexes the open deferred are made, so a step can remove rows that would break a new one. The version is
    /// stored only after that, so an interrupted gate runs again at the next start. Fails when rows still break
    /// a unique index (db::UniqueViolation) or the version cannot be stored.
    static QCoro::Task<void> runIfNeeded(db::Database &database, prefs::Preferences &preferences);
    static QCoro::Task<void> runIfNeeded(db::Database &database, prefs::Preferences &preferences, Steps steps);

    /// Clears, in one write transaction, the collections that only cache server data (a later refresh rebuilds
    /// them): lectures, their results, categories and folders.
    static void fallbackClearSyncedData(db::Database &database);
};

} // namespace tavoni
