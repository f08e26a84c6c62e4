#include "app/services/audio/audio_storage.h"
#include "platform/paths/app_paths.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/startup/composition_fixture.h"
#include "tests/app/startup/shared_exports_folder.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni::test {
namespace {

/// The composed run over the real database: its audio store's account clean-ups at sign-out and at start-up.
class SharedExportsCompositionTest : public LocalDatabaseTest, public SharedExportsFolder
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        composition.run();
    }

    AudioStorage &storage() { return *composition.container->read(audioStorageProvider)->get(); }

    Composition composition;
};

TEST_F(SharedExportsCompositionTest, SignOutEmptiesTheExportFolderAndTheNextStartFinishesWhatWasLeft)
{
    // The base as the app makes it: the user's own, closed to others.
    ASSERT_EQ(paths::tempSubfolder(QFileInfo(base()).fileName()), base());
    put(exports() + QStringLiteral("/a.pdf"));
    put(exports() + QStringLiteral("/deeper/b.md"));
    await(storage().clearUserData(QStringLiteral("u1"), {}));
    EXPECT_FALSE(QFileInfo::exists(exports() + QStringLiteral("/a.pdf")));
    EXPECT_FALSE(QFileInfo::exists(exports() + QStringLiteral("/deeper")));

    put(exports() + QStringLiteral("/c.pdf"));
    journalListing(QStringLiteral("tavoni_export/c.pdf"), QStringLiteral("u1"));
    await(composition.container->read(pendingUserFilesProvider)->get()->retryPendingUserFiles());
    EXPECT_FALSE(QFileInfo::exists(exports() + QStringLiteral("/c.pdf")));
}

} // namespace
} // namespace tavoni::test
