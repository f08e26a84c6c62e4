/*
 * Checks that the subsystem installers can be composed into one container without sharing or
 * colliding. One test runs two compositions side by side and compares the addresses their
 * containers serve, so an object kept in a global or static would show up as the same pointer in
 * both. The other merges the subsystems' overrides with the layout, parse ledger and reading
 * preference overrides, then repeats one installer to see the duplicate refused. Both build on the
 * Composition fixture, and the first must call run() before it reads a container.
 */
#include "app/core/list_parse_ledger.h"
#include "app/data/local_data_wipe_service.h"
#include "app/providers/layout/layout_state.h"
#include "app/services/api/api_service.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/book/book_services.h"
#include "app/services/chat/chat_services.h"
#include "app/services/library/library_services.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/startup/book_install.h"
#include "app/startup/chat_install.h"
#include "app/startup/library_install.h"
#include "app/startup/navigation_install.h"
#include "app/startup/playback_install.h"
#include "app/startup/quiz_install.h"
#include "app/startup/recording_install.h"
#include "app/startup/upload_install.h"
#include "app/theme/reading_notifiers.h"
#include "platform/auth/auth_client.h"
#include "platform/ids/random_source.h"
#include "platform/state/container.h"
#include "platform/time/clock.h"
#include "tests/doubles/memory_preferences.h"

#include "tests/app/startup/composition_fixture.h"
#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavoni {
namespace {

using test::Composition;

TEST(CompositionInstallsTest, TwoCompositionsInOneProcessEachServeTheirOwnParts)
{
    Composition first;
    Composition second;
    // Both containers exist before anything is read, so a part that the second run replaced for
    // the whole process would be caught when the first is checked.
    first.run();
    second.run();

    // Each row pairs what the container hands out with the object the composition itself holds.
    // The last two rows read the container on both sides, so there the equality shows that a
    // repeated read gives the same object, and the inequality in the loop tells the two runs
    // apart.
    const struct
    {
        const char *provider;
        // Addresses are compared as untyped pointers, so both sides must point at the same base
        // subobject. That is why some rows cast the concrete part to its interface first: with
        // several bases, the two addresses of one object can differ.
        std::function<const void *(Composition &)> served;
        std::function<const void *(Composition &)> own;
    } cases[] = {
        { "audioStorage", [](Composition &c) { return c.container->read(audioStorageProvider)->get(); },
            [](Composition &c) { return static_cast<AudioStorage *>(&c.playback.audioStorage()); } },
        { "storageSweeps", [](Composition &c) { return c.container->read(storageSweepsProvider)->get(); },
            [](Composition &c) { return &c.playback.sweeps(); } },
        { "uploadLedgerQueries", [](Composition &c) { return c.container->read(uploadLedgerQueriesProvider)->get(); },
            [](Composition &c) { return &c.uploads.ledger(); } },
        { "uploadDiagnosticService",
            [](Composition &c) { return c.container->read(uploadDiagnosticServiceProvider)->get(); },
            [](Composition &c) { return &c.uploads.diagnostics(); } },
        { "sampleLectureInstaller",
            [](Composition &c) { return c.container->read(sampleLectureInstallerProvider)->get(); },
            [](Composition &c) { return static_cast<SampleLectureInstaller *>(&c.library.sampleLecture()); } },
        { "studyServices", [](Composition &c) { return c.container->read(studyServicesProvider)->get(); },
            [](Composition &c) { return static_cast<StudyServices *>(&c.library.studyServices()); } },
        { "chatServices", [](Composition &c) { return c.container->read(chatServicesProvider)->get(); },
            [](Composition &c) { return &c.chat.services(); } },
        { "bookServices", [](Composition &c) { return c.container->read(bookServicesProvider)->get(); },
            [](Composition &c) { return &c.books.services(); } },
        { "chatStore", [](Composition &c) { return c.container->read(chatStoreProvider)->get(); },
            [](Composition &c) { return &c.chat.store(); } },
        { "quizServices", [](Composition &c) { return c.container->read(quizServicesProvider)->get(); },
            [](Composition &c) { return &c.quizzes.services(); } },
        { "uploadAccountScope", [](Composition &c) { return c.container->read(uploadAccountScopeProvider)->get(); },
            [](Composition &c) { return c.container->read(uploadAccountScopeProvider)->get(); } },
        { "audioAssetStore", [](Composition &c) { return c.container->read(audioAssetStoreProvider)->get(); },
            [](Composition &c) { return c.container->read(audioAssetStoreProvider)->get(); } },
    };
    for (const auto &c : cases) {
        // Names the provider in a failure message, since the assertions in the loop are the same
        // for all rows.
        SCOPED_TRACE(c.provider);
        EXPECT_EQ(c.served(first), c.own(first));
        EXPECT_EQ(c.served(second), c.own(second));
        EXPECT_NE(c.served(first), c.served(second));
    }

    // An upload scope activated in one run is not current in the other.
    const UploadAccountScopeToken token
        = first.container->read(uploadAccountScopeProvider)->get()->activate(QStringLiteral("A"));
    EXPECT_TRUE(first.container->read(uploadAccountScopeProvider)->get()->isCurrent(token));
    // Asks for the same account "A" that the first run activated, so a scope shared between the
    // runs would return a token here instead of nothing.
    EXPECT_EQ(second.container->read(uploadAccountScopeProvider)->get()->capture(QStringLiteral("A")), std::nullopt);
}

TEST(CompositionInstallsTest, TheSubsystemsAndTheStartUpsOwnSetInstallEachProviderOnce)
{
    Composition composition;
    prefs::MemoryPreferences stored;
    // Kept as a named set because the steps below go on adding to it, and the repeated install at
    // the end needs the earlier entries to collide with.
    state::Overrides overrides = composition.installs();
    // Installing a provider that is already in the set throws std::logic_error, so getting through
    // this block shows that these additions do not overlap with the subsystems' own.
    EXPECT_NO_THROW({
        withLoadedLayout(overrides, stored, std::nullopt).install(listParseLedgerProvider, [](state::Ref &) {
            return new ListParseLedger();
        });
        withReadingPreferences(overrides, stored);
    });

    // A subsystem installed a second time is refused by the name of a provider it installs.
    try {
        composition.uploads.install(overrides);
        // Reached when the second install returns normally, which would otherwise let the test
        // pass without checking anything.
        ADD_FAILURE() << "the uploads were installed twice";
    } catch (const std::logic_error &refused) {
        // Only the end of the message is compared. The provider's name comes before it and depends
        // on which of the upload providers is met first, so it is printed on failure but not fixed
        // here.
        EXPECT_TRUE(QString::fromUtf8(refused.what()).endsWith(QStringLiteral("is installed twice in one composition")))
            << refused.what();
    }
}

} // namespace
} // namespace tavoni
