#pragma once

#include "app/services/recording/desktop_recording_input.h"
#include "app/services/recording/desktop_recording_sources.h"
#include "app/services/recording/native_recording_snapshot.h"
#include "platform/channels/method_channel.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tavoni {

class ListParseLedger;
class RecordingHold;

/// What a start hands the recorder. The recording screen passes the asset id as the session id.
struct NativeRecordingStart
{
    QString assetId;
    /// The capture file inside the asset's folder.
    QString filePath;
    /// None sends no input, which the recorder refuses; the screen always chooses one.
    std::optional<DesktopRecordingInput> input;
    QString ownerUserId;
    QString sessionId;
};

struct NativeRecordingStartResult
{
    time::Instant startedAt;
};

struct NativeRecordingStopResult
{
    time::Instant startedAt;
    /// The recording's length, rounded to whole seconds.
    qint64 durationSeconds = 0;
    QString state;
};

/// Which session a snapshot query asks about; the recorder decides which one it describes (the live one, the
/// last one of its run, or one restored from the disk when a capture path is given).
struct NativeRecordingSnapshotQuery
{
    QString ownerUserId;
    std::optional<QString> filePath;
    std::optional<QString> sessionId;
    std::optional<QString> assetId;
};

/// The app's side of the host's recorder on "com.tavoni.app/native_recording": sends its commands, reads its
/// answers and pushed snapshots into records, re-broadcasts the snapshots and keeps the forced-update notice back
/// (hold "native") while the host reports a live session. The host is the only source of truth about a session;
/// this object keeps none of its own.
///
/// An error answer of the recorder reaches the caller as RecorderCallError with the recorder's code and message.
/// Without a messenger, or when nothing serves the channel, every call fails with RecorderUnavailableError: a
/// missing recorder is never mistaken for "no session" or "no inputs".
class NativeRecordingService : public QObject
{
    Q_OBJECT

public:
    /// Serves the recorder's pushes from now on; `appEnd` may be null.
    NativeRecordingService(
        channels::Messenger *appEnd, RecordingHold &hold, ListParseLedger &ledger, QObject *parent = nullptr);
    ~NativeRecordingService() override;

    QCoro::Task<NativeRecordingStartResult> start(NativeRecordingStart request);
    QCoro::Task<NativeRecordingStopResult> stop(QString sessionId);
    QCoro::Task<void> pause(QString sessionId);
    QCoro::Task<void> resume(QString sessionId);
    /// The input level as a 16-bit sample peak (0 to 32,768); 0 when the host answers nothing.
    QCoro::Task<int> getAmplitude();
    /// None when the host has no such session; a snapshot passes the forced-update hold before it is returned.
    QCoro::Task<std::optional<NativeRecordingSnapshot>> getSnapshot(NativeRecordingSnapshotQuery query);
    /// Bad items are left out and counted under the two desktop list sites.
    QCoro::Task<DesktopRecordingSources> getInputSources();

    /// The arguments of a start, in the order the app builds them.
    static RecorderArguments startArguments(const NativeRecordingStart &request);
    /// Reads a start answer; `now` stands in for a missing or unreadable start time.
    static NativeRecordingStartResult readStartReply(const channels::EncodableValue &reply, time::Instant now);
    /// Reads a stop answer; `now` stands in for a missing or unreadable start time.
    static NativeRecordingStopResult readStopReply(const channels::EncodableValue &reply, time::Instant now);

Q_SIGNALS:
    /// Every snapshot the host pushes, in arrival order, after it passed the forced-update hold. Ordering by
    /// revision is the listener's task.
    void snapshots(const tavoni::NativeRecordingSnapshot &snapshot);
    /// The host asks the app to show the recording screen. This host never asks, so it stays silent here.
    void openRecordingRequests();

private:
    void onHostCall(const channels::MethodCall &call, channels::MethodResult result);
    void ingest(const NativeRecordingSnapshot &snapshot);
    /// Sends one call and answers its result; error answers and a missing recorder throw.
    QCoro::Task<channels::EncodableValue> call(QString method, channels::EncodableValue arguments = {});

    std::optional<channels::MethodChannel> m_channel;
    RecordingHold &m_hold;
    ListParseLedger &m_ledger;
};

/// The run's recorder client; the composition root installs it on the app's end of the messenger.
extern const state::ServiceProvider<NativeRecordingService> nativeRecordingServiceProvider;

} // namespace tavoni
