#include "app/views/recording/recording_controller.h"

#include "app/core/formatters.h"
#include "app/core/message_error.h"
#include "app/core/recording_hold.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/recording/desktop_recording_error.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_intake.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/views/recording/recording_dialogs.h"
#include "app/views/recording/recording_flow_common.h"
#include "app/views/recording/recording_texts.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/time/clock.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace texts = recording_texts;
using namespace recording_flow;

namespace {

/// The longest recording the host makes, in seconds; the save runs by itself when it is reached.
constexpr int kMaxSeconds = 10'800;
/// From here on the user is told that ten minutes are left.
constexpr int kWarningSeconds = kMaxSeconds - 600;
constexpr int kWaveformLength = 20;
constexpr int kRestingBarCount = 40;
constexpr qreal kRestingLevel = 0.18;
constexpr time::Micros kRefreshEvery { 1'000'000 };
constexpr time::Micros kLevelEvery { 100'000 };
const QString kHoldKey = QStringLiteral("screen");

RecordingController::State stateOf(RecordingPhase phase)
{
    using State = RecordingController::State;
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
    return QStringLiteral("녹음 입력");
}

} // namespace

RecordingController::RecordingController(QObject *parent)
    : QObject(parent)
{
    resetWaveform();
}

RecordingController::RecordingController(RecordingScreenParts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::make_shared<RecordingScreenParts>(std::move(parts)))
{
    resetWaveform();
    async::spawn(reattach(), kTag);
}

RecordingController::~RecordingController()
{
    cancelTimer();
    stopLevelMonitor();
    QObject::disconnect(m_snapshots);
    if (m_holdSent && m_parts && m_parts->hold)
        async::guard(kTag, [&] { m_parts->hold->holdWhileRecording(kHoldKey, false); });
}

void RecordingController::componentComplete()
{
    async::guard(kTag, [&] {
        if (m_parts)
            return;
        m_parts = std::make_shared<RecordingScreenParts>(viewParts());
        async::spawn(reattach(), kTag);
    });
}

RecordingScreenParts RecordingController::viewParts()
{
    RecordingScreenParts parts = recordingScreenPartsFor(*this);
    QPointer<RecordingController> self(this);
    parts.goToDashboard = [self] {
        if (self && self->m_route && self->m_route->router())
            self->m_route->router()->go(QStringLiteral("/dashboard"));
    };
    parts.popOrGoHome = [self] {
        if (self && self->m_route && self->m_route->router())
            self->m_route->router()->popOrGoHome();
    };
    return parts;
}

router::RoutePage *RecordingController::route() const
{
    return m_route;
}

void RecordingController::setRoute(router::RoutePage *route)
{
    if (route == m_route)
        return;
    m_route = route;
    Q_EMIT routeChanged();
}

// ---- what the view shows

QString RecordingController::elapsedText() const
{
    return formatters::duration(m_seconds);
}

QString RecordingController::limitText() const
{
    return QStringLiteral("/ ") + formatters::duration(kMaxSeconds);
}

QString RecordingController::statusText() const
{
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

QString RecordingController::inputText() const
{
    QString text = QStringLiteral("녹음 입력: ") + m_input.label;
    if (m_input.includeMicrophone)
        text += QStringLiteral(" + 내 마이크");
    return text;
}

QString RecordingController::inputWarning() const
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

QList<qreal> RecordingController::bars() const
{
    if (m_state == State::Recording || m_state == State::Paused)
        return m_waveform;
    return QList<qreal>(kRestingBarCount, kRestingLevel);
}

qreal RecordingController::barOpacity() const
{
    if (m_state == State::Recording)
        return 0.8;
    return m_state == State::Paused ? 0.35 : 0.22;
}

QString RecordingController::liveLineText() const
{
    return formatters::duration(m_seconds) + QLatin1Char(' ')
        + (m_state == State::Recording ? QStringLiteral("녹음 중") : QStringLiteral("일시정지"))
        + QStringLiteral("  ·  저장을 누르면 녹음이 끝나요");
}

qreal RecordingController::normalizeAmplitude(int peak)
{
    if (peak < 1)
        return 0;
    const qreal level = std::clamp((20 * std::log10(peak / 32767.0) + 50) / 50, 0.0, 1.0);
    return std::clamp(level * level, 0.0, 1.0);
}

// ---- entry points

void RecordingController::spawnGuarded(const std::function<QCoro::Task<void>()> &step)
{
    async::guard(kTag, [&] {
        if (m_parts)
            async::spawn(step(), kTag);
    });
}

void RecordingController::start()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runStart(); }); });
}

void RecordingController::pause()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runPause(); }); });
}

void RecordingController::resume()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runResume(); }); });
}

void RecordingController::completeAndSave()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runCompleteAndSave(std::nullopt); }); });
}

void RecordingController::requestBack()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runBack(); }); });
}

void RecordingController::selectInput()
{
    async::guard(kTag, [&] { spawnGuarded([this] { return runSelectInput(); }); });
}

void RecordingController::goToDashboard()
{
    async::guard(kTag, [&] {
        if (m_parts)
            m_parts->goToDashboard();
    });
}

// ---- state

void RecordingController::redraw()
{
    Q_EMIT changed();
    syncForceUpdateHold();
}

void RecordingController::syncForceUpdateHold()
{
    const bool hold
        = m_saving || m_state == State::Recording || m_state == State::Paused || m_state == State::Finalizing;
    if (hold == m_holdSent || !m_parts || !m_parts->hold)
        return;
    m_holdSent = hold;
    // Told after the current frame; a screen gone by then has released its hold in its destructor already.
    QPointer<RecordingController> self(this);
    RecordingHold *gate = m_parts->hold;
    async::postToNextTurn(async::guarded(kTag, [self, gate, hold] {
        if (self)
            gate->holdWhileRecording(kHoldKey, hold);
    }));
}

void RecordingController::clearSession()
{
    m_assetId.reset();
    m_owner.reset();
    m_filePath.reset();
    m_mediaJobId.reset();
}

void RecordingController::resetWaveform()
{
    m_waveform = QList<qreal>(kWaveformLength, kRestingLevel);
}

void RecordingController::resetToIdle()
{
    m_state = State::Idle;
    m_seconds = 0;
    m_inputStatus.clear();
    m_filePath.reset();
    m_mediaJobId.reset();
    m_tenMinuteWarningShown = false;
    resetWaveform();
    redraw();
}

void RecordingController::subscribeToSnapshots()
{
    if (m_snapshots)
        return;
    m_snapshots = connect(m_parts->recorder, &NativeRecordingService::snapshots, this,
        async::guarded(kTag, this, &RecordingController::applySnapshot));
}

void RecordingController::applySnapshot(const NativeRecordingSnapshot &snapshot)
{
    // Only the kept session's own reports count, and never one older than the last taken. Until the host answers
    // the start, what it publishes is not the screen's yet: a refused start publishes its failure before it answers.
    if (m_startUnanswered || !m_assetId || snapshot.sessionId != *m_assetId || !m_owner
        || snapshot.ownerUserId != *m_owner || snapshot.revision < m_lastRevision)
        return;
    m_lastRevision = snapshot.revision;

    const State previous = m_state;
    const RecordingPhase phase = snapshot.phase();
    const bool newlyEnded = phase == RecordingPhase::ended && !m_recorderEnded;
    m_seconds = int(snapshot.durationMs / 1000);
    if (snapshot.input)
        m_input = *snapshot.input;
    // Inputs are only lost while they run: the host reports the closed inputs of a session that is preparing or has
    // ended as unavailable too, and that is no trouble to warn about.
    const bool inputsRun = phase == RecordingPhase::recording || phase == RecordingPhase::recordingSilenced
        || phase == RecordingPhase::pausedByUser || phase == RecordingPhase::interrupted;
    m_inputStatus = inputsRun ? snapshot.inputStatus : QMap<QString, QString>();
    m_recorderEnded = phase == RecordingPhase::ended;
    m_captureFailed = snapshot.isFailed();
    m_silenced = phase == RecordingPhase::recordingSilenced;
    m_state = stateOf(phase);
    redraw();

    if (m_state == State::Recording && previous != State::Recording)
        startLevelMonitor();
    else if (m_state != State::Recording)
        stopLevelMonitor();

    if (m_seconds >= kWarningSeconds && m_seconds < kMaxSeconds && !m_tenMinuteWarningShown) {
        m_tenMinuteWarningShown = true;
        m_parts->tell(texts::tenMinutesLeft);
    }
    // An end the screen caused itself is neither told nor saved here: the flow that stopped the host goes on.
    if (!newlyEnded || m_ending)
        return;
    if (m_seconds >= kMaxSeconds && snapshot.isCompleted()) {
        async::spawn(runCompleteAndSave(formatters::recordingTitle(time::clock().now())), kTag);
        return;
    }
    m_parts->tell(m_captureFailed ? texts::captureFailed : texts::recorderEnded);
}

void RecordingController::startTimer()
{
    cancelTimer();
    QPointer<RecordingController> self(this);
    m_tick = async::timers().start(kRefreshEvery, async::guarded(kTag, [self] {
        if (!self)
            return;
        self->m_tick.reset();
        async::spawn(self->refresh(), kTag);
        self->startTimer();
    }));
}

void RecordingController::cancelTimer()
{
    if (m_tick)
        async::timers().cancel(*m_tick);
    m_tick.reset();
}

void RecordingController::startLevelMonitor()
{
    stopLevelMonitor();
    m_levelMonitoring = true;
    pollLevel(++m_levelGeneration);
}

void RecordingController::stopLevelMonitor()
{
    m_levelMonitoring = false;
    ++m_levelGeneration;
    if (m_levelPoll)
        async::timers().cancel(*m_levelPoll);
    m_levelPoll.reset();
}

void RecordingController::pollLevel(int generation)
{
    QPointer<RecordingController> self(this);
    m_levelPoll = async::timers().start(kLevelEvery, async::guarded(kTag, [self, generation] {
        if (!self || generation != self->m_levelGeneration)
            return;
        self->m_levelPoll.reset();
        async::spawn(self->readLevel(generation), kTag);
    }));
}

QCoro::Task<void> RecordingController::readLevel(int generation)
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    int peak = 0;
    bool answered = true;
    try {
        QCoro::Task<int> asking = parts->recorder->getAmplitude();
        peak = co_await std::move(asking);
    } catch (...) {
        answered = false;
    }
    if (!self || generation != m_levelGeneration)
        co_return;
    if (answered && m_state == State::Recording) {
        m_waveform.removeFirst();
        m_waveform.append(normalizeAmplitude(peak));
        redraw();
    }
    // The next poll is timed from this answer, so a slow host never has two questions waiting.
    pollLevel(generation);
}

} // namespace tavoni
