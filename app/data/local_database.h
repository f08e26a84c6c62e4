#pragma once

#include "app/data/local_database_migrations.h"
#include "platform/db/database.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>

namespace tavoni {

namespace prefs {
class Preferences;
}

/// Holder of the one local database of the run: opened once by the start-up and closed when the app quits, never
/// reopened or replaced in between (a sign-out clears collections; it keeps the database).
class LocalDatabase
{
public:
    /// The database's name; its file is "<name>.sqlite3" in the data root.
    static inline const QString name = QStringLiteral("default");

    /// Opens the database in the data root with every collection, keeps it as the instance and runs the
    /// schema-version gate against `preferences`; new unique indexes are made by the gate, after its steps.
    /// Returns the instance at once when it is already open. Fails when the file cannot be opened
    /// (db::StorageError with SQLite's code and text; the instance stays empty) or when the gate fails (the
    /// instance is set by then).
    static QCoro::Task<db::Database *> initialize(prefs::Preferences &preferences);
    /// The same with other migration steps than this build's.
    static QCoro::Task<db::Database *> initialize(
        prefs::Preferences &preferences, LocalDatabaseMigrations::Steps steps);

    /// The open database; throws db::NotOpen before initialize has opened it.
    static db::Database &instance();
    /// The open database, or null for the few callers that must work before it exists.
    static db::Database *tryInstance();

    /// Completes once every write transaction begun before it has finished and their change signals have been
    /// delivered, so a watcher that starts afterwards sees settled data and no stale signal. Returns at once when
    /// the database is not open; never fails.
    static QCoro::Task<void> settleWritesBeforeWatch();

    /// Closes the database, so the file is free for the next start before this process has ended (it is opened
    /// for this process alone). Later calls of instance() throw db::NotOpen; does nothing when it is not open.
    static void close();

    /// Tests only: closes the instance, or puts `database` in its place.
    static void replaceForTests(std::unique_ptr<db::Database> database = nullptr);
};

} // namespace tavoni
