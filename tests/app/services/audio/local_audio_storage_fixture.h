#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/services/audio/local_audio_storage.h"
#include "app/services/library/account_file_cleanup.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/startup/local_audio_neighbours.h"
#include "platform/ids/random_source.h"
#include "platform/time/clock.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/doubles/manual_clock.h"
#include "tests/support/file_bytes.h"

#include <QDateTime>
#include <QDirIterator>

#include <fcntl.h>
#include <sys/stat.h>

namespace tavoni::test {

/// The local audio store over a fresh data root with the real local database, asset store, upload ledger and
/// account file clean-up; "u1" is the account active for uploads.
class LocalAudioStorageTest : public LocalDatabaseTest
{
public:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        scope.activate(owner);
    }

    QString path(const QString &relative) const { return dataRoot() + QLatin1Char('/') + relative; }
    QString relative(const QString &absolute) const { return QDir(dataRoot()).relativeFilePath(absolute); }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }

    void put(const QString &relative, const QByteArray &bytes = "audio") { writeBytes(path(relative), bytes); }

    /// Sets the file's last modification `seconds` before the store's clock.
    void age(const QString &relative, qint64 seconds)
    {
        const qint64 micros = clock.now().micros - seconds * 1000000;
        const timespec times[2] = { { 0, UTIME_OMIT }, { time_t(micros / 1000000), long(micros % 1000000) * 1000 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times, 0), 0);
    }

    /// An upload job of "u1" that still needs the file.
    void activeUpload(const QString &relative)
    {
        MediaUploadJobEntity row = job(QStringLiteral("job-") + QFileInfo(relative).baseName());
        row.ownerUserId = owner;
        row.localPath = path(relative);
        stored(row);
    }

    /// The file, written and taken over as an owned original of `assetOwner`; answers the asset's id.
    QString ownedOriginal(const QString &relative, const QString &assetOwner)
    {
        put(relative);
        return assets.importLegacyPath(path(relative), assetOwner).assetId;
    }

    /// Every folder and file below the temporary folder with its bytes, the database's own files left out.
    QStringList everything() const
    {
        QStringList found;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo item(it.next());
            if (item.fileName().contains(QStringLiteral(".sqlite3")))
                continue;
            const QString name = QDir(dir.path()).relativeFilePath(item.filePath());
            found.append(item.isDir() ? name + QLatin1Char('/')
                                      : name + QLatin1Char('=') + QString::fromUtf8(readBytes(item.filePath())));
        }
        found.sort();
        return found;
    }

    const QString owner = QStringLiteral("u1");
    time::ManualClock clock { time::Instant::fromMillis(QDateTime::currentMSecsSinceEpoch()) };
    ids::SystemRandomSource random;
    UploadAccountScope scope;
    UploadLedgerQueries ledger;
    AudioAssetStore assets { clock, random, dataRoot() };
    AccountFileCleanup cleanup;
    UploadAudioOriginals originals { assets, scope, ledger };
    CleanupAccountFileJournal journal { cleanup };
    LocalAudioStorage storage { { .originals = originals,
        .accountFiles = journal,
        .clock = clock,
        .shareFolder = {},
        .documentsRoot = dataRoot() } };
};

} // namespace tavoni::test
