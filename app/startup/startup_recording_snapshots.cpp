/*
 * Answers a recorder question from the container's client when a container exists at the moment of
 * the question, and otherwise from a client that lives in the coroutine's own frame for that one
 * question. Both branches await the answer before returning.
 */
#include "app/startup/startup_recording_snapshots.h"

#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

class NoHold final : public RecordingHold
{
public:
    void holdWhileRecording(const QString &, bool) override { }
};

QCoro::Task<std::optional<NativeRecordingSnapshot>> askRecorder(
    channels::Messenger *appEnd, state::Container *container, NativeRecordingSnapshotQuery query)
{
    if (container) {
        NativeRecordingService *recorder = container->read(nativeRecordingServiceProvider)->get();
        QCoro::Task<std::optional<NativeRecordingSnapshot>> asking = recorder->getSnapshot(std::move(query));
        co_return co_await std::move(asking);
    }
    // Declared before the client and so destroyed after it; being in the coroutine's frame, they
    // also last across the wait.
    NoHold hold;
    ListParseLedger ledger;
    NativeRecordingService early(appEnd, hold, ledger);
    QCoro::Task<std::optional<NativeRecordingSnapshot>> asking = early.getSnapshot(std::move(query));
    co_return co_await std::move(asking);
}

} // namespace

RecordingSnapshotSource runRecordingSnapshots(
    channels::Messenger *appEnd, std::function<state::Container *()> container)
{
    // The container is looked up per question, so one source serves both before and after it
    // exists.
    return [appEnd, container = std::move(container)](
               NativeRecordingSnapshotQuery query) { return askRecorder(appEnd, container(), std::move(query)); };
}

} // namespace tavoni
