// Runs collectRequested over an asset store folder and kills itself with SIGKILL at the n-th time a chosen deletion
// step comes by, as a crash or a power cut would end the app there.
// Arguments: <data root> <owner> <step: beforeClaim|claimed|journalled|fileDeleted|filesDeleted> <n>

#include "app/data/collection_schemas.h"
#include "app/data/local_database.h"
#include "app/services/upload/audio_asset_store.h"
#include "platform/db/database.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <map>

using namespace tavoni;
using Step = AudioAssetStore::DeletionStep;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5)
        return 2;
    const std::map<QString, Step> steps { { QStringLiteral("beforeClaim"), Step::beforeClaim },
        { QStringLiteral("claimed"), Step::claimed }, { QStringLiteral("journalled"), Step::journalled },
        { QStringLiteral("fileDeleted"), Step::fileDeleted }, { QStringLiteral("filesDeleted"), Step::filesDeleted } };
    const auto chosen = steps.find(arguments[3]);
    if (chosen == steps.end())
        return 2;
    const int killAt = arguments[4].toInt();

    LocalDatabase::replaceForTests(db::Database::open(arguments[1], LocalDatabase::name, allCollectionSchemas()));
    time::SystemClock clock;
    ids::SystemRandomSource random;
    AudioAssetStore store(clock, random, arguments[1]);
    int seen = 0;
    store.setStepHook([&](Step step, const QString &) {
        if (step == chosen->second && ++seen == killAt)
            std::raise(SIGKILL);
    });
    const std::int64_t freed = store.collectRequested(arguments[2]);
    std::printf("%lld\n", static_cast<long long>(freed));
    LocalDatabase::replaceForTests();
    return 0;
}
