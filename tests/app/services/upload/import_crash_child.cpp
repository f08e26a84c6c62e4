// Imports one file into a data root and kills itself with SIGKILL at the n-th time a chosen step of the import comes
// by, as a crash or a power cut would end the app there. A picked file is imported as the user's pick (copied); a
// shared one is the interrupted import of a file in the share inbox that the resume moves; a replaced one is the
// new file of the recording job "media_rec" already stored, copied by the replacement of its file ("released" is
// the replacement's own step).
// Arguments: <data root> <owner> <picked|shared|replaced> <source> <step> <n>

#include "app/data/collection_schemas.h"
#include "app/data/local_database.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/interrupted_imports.h"
#include "app/services/upload/media_file_replacement.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_folders.h"
#include "platform/db/database.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <exception>
#include <map>

using namespace tavoni;
using Step = MediaImport::Step;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 7)
        return 2;
    const QString root = arguments[1];
    const QString owner = arguments[2];
    const QString mode = arguments[3];
    const QString source = arguments[4];
    const std::map<QString, Step> steps { { QStringLiteral("jobStored"), Step::jobStored },
        { QStringLiteral("partOpened"), Step::partOpened }, { QStringLiteral("blockWritten"), Step::blockWritten },
        { QStringLiteral("partSynced"), Step::partSynced }, { QStringLiteral("sourceMoved"), Step::sourceMoved },
        { QStringLiteral("renamedToTarget"), Step::renamedToTarget },
        { QStringLiteral("committed"), Step::committed } };
    const bool atRelease = arguments[5] == QLatin1String("released");
    const auto chosen = steps.find(arguments[5]);
    if (chosen == steps.end() && !atRelease)
        return 2;
    const int killAt = arguments[6].toInt();

    LocalDatabase::replaceForTests(db::Database::open(root, LocalDatabase::name, allCollectionSchemas()));
    time::SystemClock clock;
    ids::SystemRandomSource random;
    prefs::MemoryPreferences preferences;
    UploadAccountScope scope;
    scope.activate(owner);
    AudioAssetStore assets(clock, random, root);
    UploadFolders folders(assets);
    UploadDiagnosticService diagnostics(preferences, scope, clock, [] {});
    MediaImport importer(clock, random, scope, folders, diagnostics);
    InterruptedImports imports(scope, importer, diagnostics);
    MediaFileReplacement replacement(clock, scope, folders, assets, importer);
    int seen = 0;
    importer.setStepHook([&](Step step) {
        if (!atRelease && step == chosen->second && ++seen == killAt)
            std::raise(SIGKILL);
    });
    replacement.setReleasedHook([&] {
        if (atRelease && ++seen == killAt)
            std::raise(SIGKILL);
    });
    try {
        if (mode == QLatin1String("shared")) {
            test::await(imports.resumeInterruptedImports(owner));
        } else if (mode == QLatin1String("replaced")) {
            test::await(replacement.replaceExternalFile(
                QStringLiteral("media_rec"), QStringLiteral("lecture.aac"), source, QString()));
        } else {
            test::await(importer.importExternalFile(std::nullopt, QStringLiteral("lecture.aac"), owner,
                MediaJobSourceKind::PickedFile, source, std::nullopt));
        }
    } catch (const std::exception &error) {
        std::printf("import failed: %s\n", error.what());
        return 1;
    }
    // Reaching here means the chosen moment never came.
    std::printf("imported; step passed %d times\n", seen);
    LocalDatabase::replaceForTests();
    return 0;
}
