/*
 * Checks who answers a recorder snapshot query before and after the run's container exists. The
 * fake recorder sits on the host end of one messenger pair, and the snapshot source and the run's
 * service share the app end. The test asks once without a container, builds one, asks again and
 * then pushes an event to see that the run's client still receives it. Each answer is queued
 * before the question that uses it.
 */
#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "app/services/recording/native_recording_service.h"
#include "app/startup/startup_recording_snapshots.h"
#include "platform/channels/messenger.h"
#include "platform/state/container.h"
#include "tests/app/services/recording/recorder_test_values.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

using test::mapOf;

// Keeps the held keys as a set, so holding a key twice counts once and a single release removes
// it.
class HeldKeys final : public RecordingHold
{
public:
    void holdWhileRecording(const QString &key, bool holding) override
    {
        if (holding)
            keys.insert(key);
        else
            keys.remove(key);
    }
    QSet<QString> keys;
};

TEST(StartupRecordingSnapshots, theRecorderIsAskedBeforeTheRunsContainerExistsAndThenServesTheRunsClient)
{
    channels::MessengerPair pair;
    test::FakeRecorder recorder { pair.host() };
    std::unique_ptr<state::Container> container;
    // The container is looked up through a callback that refers to the `unique_ptr` itself. It
    // yields null for the first query and the real container later; a pointer copied here would
    // stay null.
    const RecordingSnapshotSource ask = runRecordingSnapshots(&pair.app(), [&] { return container.get(); });
    const NativeRecordingSnapshotQuery query { QStringLiteral("u1"), QStringLiteral("/capture.aac"),
        QStringLiteral("a1"), QStringLiteral("a1") };

    // The cold repair: nothing of the run exists yet.
    recorder.answerNext(QStringLiteral("getSnapshot"), mapOf({ { "state", "recovered" } }));
    const std::optional<NativeRecordingSnapshot> early = test::await(ask(query));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->state, u"recovered");

    HeldKeys hold;
    ListParseLedger ledger;
    state::Overrides overrides;
    overrides.with(nativeRecordingServiceProvider, [&](state::Ref &) {
        return new state::Service(std::make_unique<NativeRecordingService>(&pair.app(), hold, ledger));
    });
    container = std::make_unique<state::Container>(std::move(overrides));
    NativeRecordingService *run = container->read(nativeRecordingServiceProvider)->get();
    QList<NativeRecordingSnapshot> pushed;
    QObject::connect(run, &NativeRecordingService::snapshots,
        [&](const NativeRecordingSnapshot &snapshot) { pushed.append(snapshot); });

    // A later pass asks the run's client: a live session takes the run's forced-update hold.
    recorder.answerNext(QStringLiteral("getSnapshot"), mapOf({ { "state", "recording" } }));
    const std::optional<NativeRecordingSnapshot> later = test::await(ask(query));
    ASSERT_TRUE(later);
    // Only the run's service was given `hold`, so the key proves that this client handled the
    // answer and not one the source made for itself.
    EXPECT_EQ(hold.keys, QSet<QString> { QStringLiteral("native") });

    // And the channel still reaches the run's client afterwards.
    recorder.pushRaw(mapOf({ { "state", "completed" } }));
    // The push arrives through the event loop, so the test waits for it. The `completed` state
    // then gives up the key that `recording` took.
    ASSERT_TRUE(test::spinUntil([&] { return !pushed.isEmpty(); }));
    EXPECT_TRUE(hold.keys.isEmpty());
    // Two calls are the two snapshot questions; the push is no call, and building the run's client
    // added none.
    EXPECT_EQ(recorder.calls().size(), 2);
}

} // namespace
} // namespace tavoni
