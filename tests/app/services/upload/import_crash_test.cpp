#include "app/data/collection_schemas.h"
#include "app/data/local_database.h"
#include "app/data/media_asset_entity.h"
#include "app/data/media_asset_link_entity.h"
#include "app/data/media_upload_job_entity.h"
#include "app/data/media_upload_job_states.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/interrupted_imports.h"
#include "app/services/upload/media_file_replacement.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_ledger_repair.h"
#include "app/services/upload/upload_ledger_retirement.h"
#include "platform/db/database.h"
#include "platform/ids/random_source.h"
#include "platform/paths/private_files.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/file_bytes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;

constexpr qint64 kSourceBytes = qint64(64) << 20;
const QString kOwner = QStringLiteral("u1");

/// 64 MiB drawn from `seed`, starting like an ADTS frame so the media check takes it as audio.
QByteArray seededContent(unsigned seed)
{
    QByteArray bytes(kSourceBytes, Qt::Uninitialized);
    std::mt19937_64 generator(seed);
    auto *words = reinterpret_cast<std::uint64_t *>(bytes.data());
    for (qint64 i = 0; i < kSourceBytes / qint64(sizeof(std::uint64_t)); ++i)
        words[i] = generator();
    bytes.replace(0, 4, QByteArray::fromHex("fff15080"));
    return bytes;
}

/// True when the file at `path` holds exactly `content`; read in blocks against it, which is quicker here than
/// hashing 64 MiB a few times a round.
bool holds(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != content.size())
        return false;
    constexpr qint64 blockBytes = qint64(4) << 20;
    QByteArray block(blockBytes, Qt::Uninitialized);
    for (qint64 at = 0; at < content.size(); at += blockBytes) {
        const qint64 wanted = std::min(blockBytes, content.size() - at);
        if (file.read(block.data(), wanted) != wanted
            || std::memcmp(block.constData(), content.constData() + at, size_t(wanted)) != 0)
            return false;
    }
    return true;
}

void openDatabase(const QString &root)
{
    paths::ensureDir(root);
    LocalDatabase::replaceForTests(db::Database::open(root, LocalDatabase::name, allCollectionSchemas()));
}

std::vector<E> storedJobs()
{
    return LocalDatabase::instance().collection<E>().query().findAll();
}

/// The upload machinery of one run of the app over a data root; a new one is a restart.
struct AppRun
{
    explicit AppRun(const QString &root)
        : assets(clock, random, root)
    {
        scope.activate(kOwner);
    }

    time::SystemClock clock;
    ids::SystemRandomSource random;
    prefs::MemoryPreferences preferences;
    UploadAccountScope scope;
    AudioAssetStore assets;
    UploadFolders folders { assets };
    UploadDiagnosticService diagnostics { preferences, scope, clock, [] {} };
    MediaImport importer { clock, random, scope, folders, diagnostics };
    InterruptedImports imports { scope, importer, diagnostics };
    UploadLedgerRetirement retirement { folders, assets, clock };
    RecordingJobs recordings { clock, random, assets };
    MediaUploadJobDeletions deletions { clock, assets, folders };
    MediaFileReplacement replacement { clock, scope, folders, assets, importer };
    // No recorder runs in this process, and imports never ask it or measure anything.
    MediaUploadLedgerRepair repair {
        { .clock = clock,
            .assets = assets,
            .recordings = recordings,
            .recorder = [](NativeRecordingSnapshotQuery) -> QCoro::Task<std::optional<NativeRecordingSnapshot>> {
                co_return std::nullopt;
            },
            .measureDuration = [](QString) -> QCoro::Task<std::optional<double>> { co_return std::nullopt; } },
        MediaUploadLedgerRepair::stepsOf({ assets, deletions, retirement, imports, nullptr, &replacement })
    };
};

/// A moment to die at: the step, and how often it comes by in one import of the source.
struct Moment
{
    const char *step;
    int occurrences;
};

struct Mode
{
    /// "picked": the user's pick, copied by a new import; "shared": the share inbox's copy of a shared file, moved by
    /// the resume of its interrupted import; "replaced": the user's pick as the new file of a recording job, copied by
    /// the replacement, which takes the job off the asset of its recording.
    const char *name;
    std::vector<Moment> moments;
};

// Imports of a 64 MiB file ended by SIGKILL at each point where the disk and the ledger tell a different story; the
// next start's repair runs over the same database and folders.
class ImportCrashTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { LocalDatabase::replaceForTests(); }

    /// What a restart runs for the signed-in owner: the start-up repair, which starts the resume of interrupted
    /// imports without waiting for it and then sweeps the part files no acquiring job owns.
    void repairAfterRestart(AppRun &run, const QString &owner) { test::await(run.repair.reconcileStartup(owner)); }

    /// The row an import stores before it touches the file: the shared file's import that the child resumes.
    void givenInterruptedSharedImport(const QString &source, const QString &inbox)
    {
        E job;
        job.mediaJobId = QStringLiteral("media_shared");
        job.ownerUserId = kOwner;
        job.sourceKind = storedText(MediaJobSourceKind::SharedFile);
        job.localState = QString(MediaJobLocalState::acquiring);
        job.uploadState = storedText(MediaJobUploadState::Waiting);
        job.serverState = storedText(MediaJobServerState::None);
        job.originalDurability = QString(MediaJobDurability::devicePersistent);
        job.actionRequiredReason = storedText(MediaJobActionRequiredReason::None);
        job.deletionState = QString(MediaJobDeletionState::none);
        // The import made the inbox before it stored the job.
        paths::ensureDir(inbox);
        job.localPath = inbox + QStringLiteral("/media_shared.aac");
        job.importSourcePath = source;
        job.originalFilename = QStringLiteral("shared.aac");
        job.createdAt = time::SystemClock().now();
        job.fileSizeBytes = kSourceBytes;
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) { database.collection<E>().put(txn, job); });
    }

    /// A recording job of `owner` on the asset of its recording, which holds `recording`: the job whose file the
    /// child replaces. Answers the asset's id.
    QString givenRecordingOnAsset(AppRun &run, const QByteArray &recording)
    {
        const QString file = run.folders.recordingsDir() + QStringLiteral("/take.aac");
        test::writeBytes(file, recording);
        const QString assetId = run.assets.importLegacyPath(file, kOwner).assetId.value();
        E job;
        job.mediaJobId = QStringLiteral("media_rec");
        job.ownerUserId = kOwner;
        job.sourceKind = storedText(MediaJobSourceKind::AppRecording);
        job.localState = QString(MediaJobLocalState::invalid);
        job.uploadState = storedText(MediaJobUploadState::ActionRequired);
        job.serverState = storedText(MediaJobServerState::None);
        job.originalDurability = QString(MediaJobDurability::devicePersistent);
        job.actionRequiredReason = storedText(MediaJobActionRequiredReason::FileInvalid);
        job.deletionState = QString(MediaJobDeletionState::none);
        job.localPath = run.assets.fileForAsset(assetId, kOwner);
        job.assetId = assetId;
        job.createdAt = time::SystemClock().now();
        job.fileSizeBytes = recording.size();
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) {
            database.collection<E>().put(txn, job);
            run.assets.pinForJobInTxn(txn, assetId, job.mediaJobId.value(), kOwner);
        });
        return assetId;
    }

    /// The assets that are not deleted and that neither a job nor a lecture uses: nothing would ever free them.
    static QStringList unusedAssets()
    {
        db::Database &database = LocalDatabase::instance();
        QStringList unused;
        for (const MediaAssetEntity &asset : database.collection<MediaAssetEntity>().query().findAll()) {
            const bool used = database.collection<MediaAssetLinkEntity>()
                                  .query()
                                  .where(MediaAssetLinkQueries::assetIdEqualTo(asset.assetId.value()))
                                  .findFirst()
                                  .has_value();
            if (!used && asset.deletionState != MediaAssetDeletionState::deleted)
                unused.append(asset.assetId.value());
        }
        return unused;
    }

    QStringList partFiles(const QString &inbox) const
    {
        QStringList parts;
        for (const QString &name : QDir(inbox).entryList({ QStringLiteral("*.part") }, QDir::Files | QDir::Hidden))
            parts.append(inbox + u'/' + name);
        return parts;
    }

    QTemporaryDir dir;
    test::ScopedEnv tempEnv { "TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))) };
};

TEST_F(ImportCrashTest, AKilledImportEndsAvailableWithTheSourcesBytesOrAsksAgainWithThemStillOnDisk)
{
    const unsigned seed = std::random_device {}();
    std::printf("import crash seed %u\n", seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 generator(seed);
    const QByteArray content = seededContent(seed);
    const int blocks = int(kSourceBytes / MediaImport::blockBytes);
    const std::vector<Mode> modes {
        { "picked",
            { { "jobStored", 1 }, { "partOpened", 1 }, { "blockWritten", blocks }, { "blockWritten", blocks },
                { "partSynced", 1 }, { "renamedToTarget", 1 }, { "committed", 1 } } },
        { "shared", { { "sourceMoved", 1 }, { "renamedToTarget", 1 }, { "committed", 1 } } },
        { "replaced",
            { { "released", 1 }, { "partOpened", 1 }, { "blockWritten", blocks }, { "renamedToTarget", 1 },
                { "committed", 1 } } },
    };
    const QByteArray recording = seededContent(seed + 1).left(qint64(1) << 20);

    for (const Mode &mode : modes) {
        const bool shared = QLatin1String(mode.name) == QLatin1String("shared");
        const bool replaced = QLatin1String(mode.name) == QLatin1String("replaced");
        for (const Moment &moment : mode.moments) {
            const int killAt = std::uniform_int_distribution<int>(1, moment.occurrences)(generator);
            SCOPED_TRACE(testing::Message() << mode.name << " " << moment.step << " #" << killAt);
            const QString root = dir.filePath(QStringLiteral("documents"));
            ASSERT_TRUE(QDir(root).removeRecursively());
            ASSERT_TRUE(QDir(shareInboxDir()).removeRecursively());
            const QString inbox = root + QStringLiteral("/media_inbox");
            const QString source = shared ? shareInboxDir() + QStringLiteral("/shared.aac")
                                          : dir.filePath(QStringLiteral("downloads/lecture.aac"));
            QDir().mkpath(QFileInfo(source).path());
            test::writeBytes(source, content);
            openDatabase(root);
            if (shared)
                givenInterruptedSharedImport(source, inbox);
            QString oldAssetId;
            QString oldRecording;
            if (replaced) {
                AppRun before(root);
                oldAssetId = givenRecordingOnAsset(before, recording);
                oldRecording = before.assets.fileForAsset(oldAssetId, kOwner);
            }
            LocalDatabase::replaceForTests();

            QProcess child;
            child.start(QStringLiteral(TAVONI_IMPORT_CRASH_CHILD),
                { root, kOwner, QString::fromLatin1(mode.name), source, QString::fromLatin1(moment.step),
                    QString::number(killAt) });
            ASSERT_TRUE(child.waitForFinished(60000));
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
                << child.exitCode() << " " << child.readAllStandardOutput().toStdString()
                << child.readAllStandardError().toStdString();

            openDatabase(root);
            AppRun restarted(root);
            repairAfterRestart(restarted, kOwner);
            ASSERT_TRUE(test::spinUntil(
                [&] {
                    const std::vector<E> jobs = storedJobs();
                    return jobs.size() == 1 && jobs[0].localState.value() != MediaJobLocalState::acquiring;
                },
                30s));
            // The resume pass ends its bookkeeping after the job is settled; the run it uses goes with this round.
            test::drainEvents();
            const E job = storedJobs().at(0);

            const QStringList parts = partFiles(inbox);
            for (const QString &part : parts)
                EXPECT_TRUE(holds(part, content)) << "a stray part file " << part.toStdString();
            const bool sourceKept = holds(source, content);
            if (!shared) {
                EXPECT_TRUE(sourceKept) << "the user's own file is never touched";
            }
            if (job.localState.value() == MediaJobLocalState::available) {
                EXPECT_EQ(job.uploadState.value(), storedText(MediaJobUploadState::Waiting));
                EXPECT_EQ(job.fileSizeBytes, kSourceBytes);
                EXPECT_TRUE(holds(job.localPath.value(), content));
                EXPECT_EQ(parts, QStringList()) << "nothing is left beside the committed copy";
            } else {
                EXPECT_EQ(job.localState.value(), MediaJobLocalState::missing);
                EXPECT_EQ(job.actionRequiredReason.value(), storedText(MediaJobActionRequiredReason::ReselectRequired));
                EXPECT_TRUE(sourceKept || !parts.isEmpty()) << "the job asks for the file again: its bytes are kept";
                EXPECT_LE(parts.size(), 1);
            }
            if (replaced) {
                EXPECT_EQ(unusedAssets(), QStringList());
                EXPECT_FALSE(job.replacedAssetId);
                const QStringList inboxFiles = QDir(inbox).entryList(QDir::Files | QDir::Hidden);
                if (job.localState.value() == MediaJobLocalState::available) {
                    EXPECT_TRUE(job.assetId && *job.assetId != oldAssetId) << "the job is on an asset of its copy";
                    EXPECT_FALSE(QFileInfo::exists(oldRecording)) << "the replaced recording is freed";
                    EXPECT_EQ(inboxFiles, QStringList { QFileInfo(job.localPath.value()).fileName() });
                } else {
                    EXPECT_EQ(job.assetId, oldAssetId) << "the job is back on its recording";
                    EXPECT_EQ(job.localPath.value(), oldRecording);
                    EXPECT_TRUE(holds(oldRecording, recording)) << "nothing of the recording is lost";
                    EXPECT_EQ(inboxFiles, QStringList()) << "nothing is left of the copy that was cut short";
                }
            }
            LocalDatabase::replaceForTests();
        }
    }
}

} // namespace
} // namespace tavoni
