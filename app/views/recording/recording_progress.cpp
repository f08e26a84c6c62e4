/*
 * Holds the screen's picture of one recording session by filtering what the host reports.
 * Snapshots pushed through the subscription and those asked for by refresh both end in take, which
 * drops foreign and outdated ones, updates the fields and emits changed; the text getters build
 * their strings from those fields on demand. A session has to be kept before any report counts,
 * and the parts have to be set before subscribing or refreshing. Ticking rearms a one-second timer
 * around refresh until it is stopped or the object goes.
 */
#include "app/views/recording/recording_progress.h"

#include "app/core/formatters.h"
#include "app/services/recording/native_recording_service.h"
#include "app/views/recording/recording_flow_common.h"
#include "app/views/recording/recording_texts.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <QPointer>
#include <QStringList>

namespace tavoni {

namespace texts = recording_texts;
using namespace recording_flow;

namespace {

/// From here on the user is told that ten minutes are left.
constexpr int kWarningSeconds = RecordingProgress::kMaxSeconds - 600;
constexpr time::Micros kRefreshEvery { 1'000'000 };

RecordingProgress::State stateOf(RecordingPhase phase)
{
    using State = RecordingProgress::State;
    switch (phase) {
    case RecordingPhase::ended:
        return State::Finished;
    case RecordingPhase::recording:
    case RecordingPhase::recordingSilenced:
        return State::Recording;
    case RecordingPhase::finalizing:
        return State::Finalizing;
    case RecordingPhase::idle:
    case RecordingPhase::preparing:
    case RecordingPhase::pausedByUser:
    case RecordingPhase::interrupted:
    case RecordingPhase::unknown:
        break;
    }
    // Preparing, interrupted and unknown phases show as paused too, so a phase that can't be told
    // is presented neither as recording nor as ended.
    return State::Paused;
}

QString inputStatusLabel(const QString &key)
{
    if (key == u"microphone")
        return QStringLiteral("마이크");
    if (key == u"application")
        return QStringLiteral("선택한 앱 소리");
    if (key == u"system")
        return QStringLiteral("컴퓨터 소리");
    // A key not listed above still gets a readable label, so its warning is not lost.
    return QStringLiteral("녹음 입력");
}

} // namespace

RecordingProgress::RecordingProgress(QObject *parent)
    : QObject(parent)
{
}

RecordingProgress::~RecordingProgress()
{
    stopTicking();
    QObject::disconnect(m_snapshots);
}

// ---- what the view shows

QString RecordingProgress::elapsedText() const
{
    return formatters::duration(m_seconds);
}

QString RecordingProgress::limitText() const
{
    return QStringLiteral("/ ") + formatters::duration(kMaxSeconds);
}

QString RecordingProgress::statusText() const
{
    // Tested before the switch because stateOf folds the silenced phase into Recording; only the
    // flag tells the two apart.
    if (m_state == State::Recording && m_silenced)
        return QStringLiteral("지금은 소리가 안 들어와요 · 통화나 다른 앱이 마이크를 쓰는 동안은 소리 없이 녹음돼요");
    switch (m_state) {
    case State::Idle:
        return QStringLiteral("녹음을 시작하려면 버튼을 누르세요");
    case State::Recording:
        return QStringLiteral("강의에만 집중하세요, 필기는 제가 할게요");
    case State::Paused:
        return QStringLiteral("잠시 멈췄어요");
    case State::Finalizing:
        return QStringLiteral("녹음을 마무리하고 있어요");
    case State::Finished:
        break;
    }
    return QStringLiteral("녹음이 종료됐어요");
}

// Builds one sentence for each input that is neither active nor paused, in the map's key order,
// then adds the advice once. With microphone unavailable and system active, only the microphone is
// named. A status other than unavailable is worded as one that could not be checked.
QString RecordingProgress::inputWarning() const
{
    QStringList sentences;
    for (auto it = m_inputStatus.cbegin(); it != m_inputStatus.cend(); ++it) {
        if (it.value() == u"active" || it.value() == u"paused")
            continue;
        sentences << inputStatusLabel(it.key())
                + (it.value() == u"unavailable" ? QStringLiteral(" 입력이 끊겼어요.")
                                                : QStringLiteral(" 입력 상태를 확인하지 못했어요."));
    }
    if (sentences.isEmpty())
        return QString();
    return sentences.join(QLatin1Char(' '))
        + QStringLiteral(" 입력을 확인한 뒤 재개하거나, 현재 녹음을 마치고 입력을 다시 선택해주세요.");
}

QString RecordingProgress::liveLineText() const
{
    // Every state but Recording reads as paused here, so the line only fits while the recorder
    // runs.
    return formatters::duration(m_seconds) + QLatin1Char(' ')
        + (m_state == State::Recording ? QStringLiteral("녹음 중") : QStringLiteral("일시정지"))
        + QStringLiteral("  ·  저장을 누르면 녹음이 끝나요");
}

// ---- the kept session

void RecordingProgress::keep(const RecordingScreenSession &session)
{
    m_session = session;
    // Below any revision from 0 up, so the new session's first report is not measured against the
    // old session's last number, say 57.
    m_lastRevision = -1;
    m_recorderEnded = false;
}

void RecordingProgress::forget()
{
    // With no asset id left, take drops every report and refresh returns at once. The shown values
    // stay until they are reset.
    m_session = RecordingScreenSession {};
}

void RecordingProgress::markRecording()
{
    m_state = State::Recording;
    Q_EMIT changed();
}

void RecordingProgress::setSeconds(int seconds)
{
    // Emits nothing itself; the view picks the value up with the next changed.
    m_seconds = seconds;
}

void RecordingProgress::resetToIdle()
{
    m_state = State::Idle;
    m_seconds = 0;
    m_inputStatus.clear();
    m_session.filePath.reset();
    m_session.mediaJobId.reset();
    // Lets the next recording give its ten-minute notice again.
    m_tenMinuteWarningShown = false;
    Q_EMIT changed();
}

// ---- following the host

void RecordingProgress::subscribe()
{
    // A second connection would run take twice for each pushed snapshot.
    if (m_snapshots)
        return;
    m_snapshots = connect(m_parts->recorder, &NativeRecordingService::snapshots, this,
        async::guarded(kTag, this, &RecordingProgress::take));
}

void RecordingProgress::take(const NativeRecordingSnapshot &snapshot)
{
    // An equal revision passes: after 57 was taken, another 57 is taken again and 56 is dropped.
    // Asset and owner must both match the kept session.
    if (m_startUnanswered || !m_session.assetId || snapshot.sessionId != *m_session.assetId || !m_session.owner
        || snapshot.ownerUserId != *m_session.owner || snapshot.revision < m_lastRevision)
        return;
    m_lastRevision = snapshot.revision;

    const RecordingPhase phase = snapshot.phase();
    // Worked out before m_recorderEnded is overwritten below, so a repeated report of the end does
    // not announce it again.
    const bool newlyEnded = phase == RecordingPhase::ended && !m_recorderEnded;
    // Whole seconds, rounded down: 29,999 ms counts as 29 s.
    m_seconds = int(snapshot.durationMs / 1000);
    if (snapshot.input)
        Q_EMIT inputReported(*snapshot.input);
    // Inputs are only lost while they run: the host reports the closed inputs of a session that is preparing or has
    // ended as unavailable too, and that is no trouble to warn about.
    const bool inputsRun = phase == RecordingPhase::recording || phase == RecordingPhase::recordingSilenced
        || phase == RecordingPhase::pausedByUser || phase == RecordingPhase::interrupted;
    m_inputStatus = inputsRun ? snapshot.inputStatus : QMap<QString, QString>();
    m_recorderEnded = phase == RecordingPhase::ended;
    m_captureFailed = snapshot.isFailed();
    m_silenced = phase == RecordingPhase::recordingSilenced;
    m_state = stateOf(phase);
    Q_EMIT changed();

    // With a limit of 10,800 s this holds from 10,200 to 10,799 s. It is a range and not an exact
    // match because reports can skip seconds; the flag keeps it to one notice.
    if (m_seconds >= kWarningSeconds && m_seconds < kMaxSeconds && !m_tenMinuteWarningShown) {
        m_tenMinuteWarningShown = true;
        m_parts->tell(texts::tenMinutesLeft);
    }
    // Comes last so that listeners find the final snapshot's values in place. Reaching the limit
    // counts only together with a completed recording.
    if (newlyEnded)
        Q_EMIT endedByHost(m_seconds >= kMaxSeconds && snapshot.isCompleted());
}

QCoro::Task<void> RecordingProgress::refresh()
{
    if (m_refreshing || !m_session.assetId)
        co_return;
    QPointer<RecordingProgress> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    // A copy, since the kept session may change while the host answers. The answer then goes
    // through take, which compares it with the session kept at that moment.
    const RecordingScreenSession asked = m_session;
    m_refreshing = true;
    try {
        QCoro::Task<std::optional<NativeRecordingSnapshot>> asking = parts->recorder->getSnapshot(
            { asked.owner.value_or(QString()), asked.filePath, asked.assetId, asked.assetId });
        const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
        if (self && snapshot)
            take(*snapshot);
    } catch (...) {
        logFailure(QStringLiteral("상태 조회 실패: "), std::current_exception());
    }
    // Reached after a failure as well; left set, it would make every later refresh return at once.
    if (self)
        m_refreshing = false;
}

void RecordingProgress::startTicking()
{
    stopTicking();
    QPointer<RecordingProgress> self(this);
    m_tick = async::timers().start(kRefreshEvery, async::guarded(kTag, [self] {
        if (!self)
            return;
        self->m_tick.reset();
        async::spawn(self->refresh(), kTag);
        // The next tick does not wait for the answer. If the host needs 2.5 s, the ticks in
        // between find m_refreshing set and ask nothing.
        self->startTicking();
    }));
}

void RecordingProgress::stopTicking()
{
    if (m_tick)
        async::timers().cancel(*m_tick);
    m_tick.reset();
}

} // namespace tavoni
