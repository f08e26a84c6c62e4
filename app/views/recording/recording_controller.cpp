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

namespace {

const QString kTag = QStringLiteral("[녹음] ");
/// The longest recording the host makes, in seconds; the save runs by itself when it is reached.
constexpr int kMaxSeconds = 10'800;
/// From here on the user is told that ten minutes are left.
constexpr int kWarningSeconds = kMaxSeconds - 600;
/// Shorter recordings are thrown away on "녹음 완료" instead of saved.
constexpr int kMinSavedSeconds = 30;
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

void logFailure(const QString &what, const std::exception_ptr &failure)
{
    log::write(kTag + what + async::describeFailure(failure));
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
    // Only the kept session's own reports count, and never one older than the last taken.
    if (!m_assetId || snapshot.sessionId != *m_assetId || !m_owner || snapshot.ownerUserId != *m_owner
        || snapshot.revision < m_lastRevision)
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

// ---- flows

QCoro::Task<void> RecordingController::reattach()
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    m_busy = true;
    subscribeToSnapshots();
    try {
        const std::optional<QString> userId = parts->signedInUserId();
        if (userId && !userId->isEmpty()) {
            QCoro::Task<std::optional<NativeRecordingSnapshot>> asking
                = parts->recorder->getSnapshot({ *userId, std::nullopt, std::nullopt, std::nullopt });
            const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
            if (self && snapshot && snapshot->phase() != RecordingPhase::idle && snapshot->ownerUserId == *userId) {
                const std::optional<MediaUploadJobEntity> job
                    = parts->jobs->findRecordingJobByAsset(snapshot->assetId, *userId);
                if (job) {
                    m_owner = *userId;
                    m_assetId = snapshot->assetId;
                    m_mediaJobId = job->mediaJobId.value();
                    m_filePath = snapshot->filePath;
                    applySnapshot(*snapshot);
                    startTimer();
                    if (m_state == State::Recording)
                        startLevelMonitor();
                }
            }
        }
    } catch (...) {
        logFailure(QStringLiteral("세션 재접속 실패: "), std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    redraw();
}

QCoro::Task<void> RecordingController::runStart()
{
    if (m_busy || m_choosingInput || m_state != State::Idle)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    m_busy = true;
    redraw();

    bool hostStarted = false;
    Session made;
    std::exception_ptr failure;
    std::exception_ptr refused;
    try {
        QCoro::Task<bool> asking = parts->consent->hasAiConsent();
        const bool consented = co_await std::move(asking);
        if (!self)
            co_return;
        if (!consented) {
            QCoro::Task<bool> question = parts->askAiConsent();
            const bool accepted = co_await std::move(question);
            if (!self)
                co_return;
            if (!accepted) {
                QCoro::Task<void> declining = parts->consent->declineAiConsent();
                co_await std::move(declining);
                if (!self)
                    co_return;
                m_leaving = true;
                m_busy = false;
                redraw();
                parts->goToDashboard();
                co_return;
            }
            QCoro::Task<void> consenting = parts->consent->setAiConsent();
            co_await std::move(consenting);
            if (!self)
                co_return;
        }

        const std::optional<QString> userId = parts->signedInUserId();
        if (!userId || userId->isEmpty())
            throw MessageError(texts::noAccount);
        made.assetId = parts->assets->createRecordingAsset(*userId).assetId;
        made.owner = *userId;
        m_assetId = made.assetId;
        m_owner = made.owner;
        m_lastRevision = -1;
        made.filePath = parts->assets->fileForAsset(*made.assetId, *userId);
        m_filePath = made.filePath;
        made.mediaJobId = parts->jobs->createRecordingJob(made.assetId, *made.filePath, userId).mediaJobId.value();
        m_mediaJobId = made.mediaJobId;
        m_ending = false;
        m_recorderEnded = false;

        try {
            const QString inputLabel = m_input.label;
            QCoro::Task<NativeRecordingStartResult> starting
                = parts->recorder->start({ *made.assetId, *made.filePath, m_input, *made.owner, *made.assetId });
            co_await std::move(starting);
            hostStarted = true;
            log::write(kTag + QStringLiteral("시작: %1 (%2)").arg(*made.assetId, inputLabel));
        } catch (...) {
            refused = std::current_exception();
        }
        if (!refused) {
            if (!self) {
                abandonStart(*parts, made, true);
                co_return;
            }
            m_state = State::Recording;
            redraw();
            startTimer();
            subscribeToSnapshots();
            QCoro::Task<void> refreshing = refresh();
            co_await std::move(refreshing);
            if (!self)
                co_return;
            startLevelMonitor();
            m_busy = false;
            redraw();
            co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (refused) {
        // The host said no: nothing of the session may stay behind.
        try {
            parts->deletions->discard(*made.mediaJobId);
        } catch (...) {
            logFailure(QStringLiteral("준비 실패: "), std::current_exception());
        }
        QCoro::Task<void> finishing = finishCapture(*parts, made, false, true);
        co_await std::move(finishing);
        if (!self)
            co_return;
        clearSession();
        parts->tell(desktopRecordingError(refused));
        m_busy = false;
        redraw();
        co_return;
    }

    logFailure(QStringLiteral("준비 실패: "), failure);
    if (!hostStarted) {
        if (made.mediaJobId) {
            try {
                parts->deletions->discard(*made.mediaJobId);
            } catch (...) {
                logFailure(QStringLiteral("준비 실패: "), std::current_exception());
            }
        }
        QCoro::Task<void> finishing = finishCapture(*parts, made, false, true);
        co_await std::move(finishing);
        if (self) {
            m_assetId.reset();
            m_filePath.reset();
            m_mediaJobId.reset();
        }
    }
    if (!self)
        co_return;
    parts->tell(texts::preparationFailed);
    m_busy = false;
    redraw();
}

void RecordingController::abandonStart(const RecordingScreenParts &parts, const Session &session, bool hostStarted)
{
    // The screen went away while the host was starting: nobody is left to save this session.
    // Each step is tried on its own: a host that cannot stop (a capture without a whole frame) must not keep the
    // asset and the job alive.
    auto run = [](RecordingScreenParts parts, Session session, bool hostStarted) -> QCoro::Task<void> {
        const QString failed = QStringLiteral("준비 중 화면 이탈 — 시작 거두기 실패: ");
        if (hostStarted) {
            try {
                QCoro::Task<NativeRecordingStopResult> stopping = parts.recorder->stop(*session.assetId);
                co_await std::move(stopping);
            } catch (...) {
                logFailure(failed, std::current_exception());
            }
        }
        try {
            QCoro::Task<void> finishing = finishCapture(parts, session, false, true);
            co_await std::move(finishing);
        } catch (...) {
            logFailure(failed, std::current_exception());
        }
        try {
            if (session.mediaJobId)
                parts.deletions->discard(*session.mediaJobId);
        } catch (...) {
            logFailure(failed, std::current_exception());
        }
    };
    async::spawn(run(parts, session, hostStarted), kTag);
}

QCoro::Task<void> RecordingController::finishCapture(
    RecordingScreenParts parts, Session session, bool acceptResult, bool discard)
{
    if (!session.assetId || !session.owner)
        co_return;
    if (!acceptResult || !session.mediaJobId) {
        parts.assets->finishCapture(*session.assetId, *session.owner, discard);
        co_return;
    }
    QCoro::Task<std::optional<NativeRecordingSnapshot>> asking
        = parts.recorder->getSnapshot({ *session.owner, session.filePath, session.assetId, session.assetId });
    const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
    if (!snapshot)
        throw MessageError(texts::resultUnconfirmed);
    if (!parts.jobs->acceptNativeRecordingResult(*session.mediaJobId, *snapshot))
        throw MessageError(texts::resultNotTaken);
}

QCoro::Task<void> RecordingController::refresh()
{
    if (m_refreshing || !m_assetId)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const Session asked = session();
    m_refreshing = true;
    try {
        QCoro::Task<std::optional<NativeRecordingSnapshot>> asking = parts->recorder->getSnapshot(
            { asked.owner.value_or(QString()), asked.filePath, asked.assetId, asked.assetId });
        const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
        if (self && snapshot)
            applySnapshot(*snapshot);
    } catch (...) {
        logFailure(QStringLiteral("상태 조회 실패: "), std::current_exception());
    }
    if (self)
        m_refreshing = false;
}

QCoro::Task<void> RecordingController::runPause()
{
    if (m_state != State::Recording || m_pausing)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    m_pausing = true;
    bool failed = false;
    try {
        const QString asset = m_assetId.value_or(QString());
        QCoro::Task<void> pausing = parts->recorder->pause(asset);
        co_await std::move(pausing);
        log::write(kTag + QStringLiteral("일시정지: ") + asset);
        if (self) {
            QCoro::Task<void> refreshing = refresh();
            co_await std::move(refreshing);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    m_pausing = false;
    if (failed)
        parts->tell(texts::pauseFailed);
}

QCoro::Task<void> RecordingController::runResume()
{
    if (m_state != State::Paused || m_resuming)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    if (m_recorderEnded) {
        parts->tell(texts::recorderEnded);
        co_return;
    }
    m_resuming = true;
    std::exception_ptr failure;
    try {
        const QString asset = m_assetId.value_or(QString());
        QCoro::Task<void> resuming = parts->recorder->resume(asset);
        co_await std::move(resuming);
        log::write(kTag + QStringLiteral("재개: ") + asset);
        if (self) {
            QCoro::Task<void> refreshing = refresh();
            co_await std::move(refreshing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_resuming = false;
    if (failure)
        parts->tell(desktopRecordingError(failure));
}

QCoro::Task<void> RecordingController::runCompleteAndSave(std::optional<QString> autoTitle)
{
    if (m_saving)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    {
        QCoro::Task<void> refreshing = refresh();
        co_await std::move(refreshing);
    }
    if (!self || m_saving || m_state == State::Finalizing)
        co_return;
    if (m_captureFailed) {
        parts->tell(texts::captureFailed);
        co_return;
    }
    if (m_seconds < kMinSavedSeconds) {
        m_saving = true;
        redraw();
        QCoro::Task<void> discarding = discardTooShort();
        co_await std::move(discarding);
        if (!self)
            co_return;
        if (!m_leaving)
            m_saving = false;
        redraw();
        co_return;
    }
    if (!m_filePath || !m_mediaJobId || !QFileInfo::exists(*m_filePath)) {
        QCoro::Task<void> stopping = stopAfterMissingFile();
        co_await std::move(stopping);
        co_return;
    }

    m_saving = true;
    redraw();
    QString title;
    std::optional<QString> folderId;
    if (autoTitle) {
        title = *autoTitle;
    } else {
        QCoro::Task<std::optional<LectureSaveResult>> asking = parts->askTitle();
        const std::optional<LectureSaveResult> answer = co_await std::move(asking);
        if (!self)
            co_return;
        if (!answer) {
            if (!m_leaving)
                m_saving = false;
            redraw();
            co_return;
        }
        title = answer->title;
        folderId = answer->folderId;
    }

    const Session saved = session();
    m_ending = true;
    std::int64_t seconds = m_seconds;
    bool stopped = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(*saved.assetId);
        const NativeRecordingStopResult result = co_await std::move(stopping);
        seconds = result.durationSeconds;
        log::write(kTag + QStringLiteral("종료: %1초 (%2)").arg(seconds).arg(result.state));
        if (self)
            m_seconds = int(seconds);
        QCoro::Task<void> finishing = finishCapture(*parts, saved, true, false);
        co_await std::move(finishing);
        if (result.state == u"failed")
            throw MessageError(texts::finishingFailed);
        stopped = true;
    } catch (...) {
        logFailure(QStringLiteral("녹음 종료 확인 실패: "), std::current_exception());
    }
    if (!self) {
        // The screen went while the host stopped: the recording is still committed, and the upload coordinator
        // takes it up at its next wake.
        if (stopped) {
            try {
                parts->jobs->commitRecordingJob(seconds, folderId, *saved.mediaJobId, title);
            } catch (...) {
                logFailure(QStringLiteral("화면 이탈 후 녹음 확정 실패: "), std::current_exception());
            }
        }
        co_return;
    }
    cancelTimer();
    stopLevelMonitor();
    m_pausing = false;
    m_resuming = false;
    if (!stopped) {
        // The job and the capture stay as they are; the user may press complete again.
        m_ending = false;
        QCoro::Task<void> refreshing = refresh();
        co_await std::move(refreshing);
        if (!self)
            co_return;
        startTimer();
        parts->tell(texts::stopUnconfirmed);
        if (!m_leaving)
            m_saving = false;
        redraw();
        co_return;
    }

    try {
        parts->jobs->commitRecordingJob(seconds, folderId, *saved.mediaJobId, title);
    } catch (const std::exception &error) {
        resetToIdle();
        parts->tell(intakeFailureMessage(error, texts::saveFailed, MediaIntakeKind::Recording));
        if (!m_leaving)
            m_saving = false;
        redraw();
        co_return;
    } catch (...) {
        resetToIdle();
        parts->tell(texts::saveFailed);
        if (!m_leaving)
            m_saving = false;
        redraw();
        co_return;
    }
    const QString file = parts->assets->fileForAsset(*saved.assetId, *saved.owner);
    parts->startUpload(file, title, *saved.mediaJobId);
    m_leaving = true;
    redraw();
    parts->goToDashboard();
}

QCoro::Task<void> RecordingController::stopAfterMissingFile()
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const Session stopped = session();
    m_ending = true;
    cancelTimer();
    stopLevelMonitor();
    m_pausing = false;
    m_resuming = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(stopped.assetId.value_or(QString()));
        const NativeRecordingStopResult result = co_await std::move(stopping);
        if (self)
            m_seconds = int(result.durationSeconds);
        QCoro::Task<void> finishing = finishCapture(*parts, stopped, true, false);
        co_await std::move(finishing);
    } catch (...) {
        logFailure(QStringLiteral("파일 없는 녹음 정지 실패: "), std::current_exception());
    }
    if (!self)
        co_return;
    resetToIdle();
    parts->tell(texts::fileMissing);
}

QCoro::Task<void> RecordingController::discardTooShort()
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const Session dropped = session();
    m_ending = true;
    cancelTimer();
    stopLevelMonitor();
    m_pausing = false;
    m_resuming = false;
    bool failed = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(dropped.assetId.value_or(QString()));
        const NativeRecordingStopResult result = co_await std::move(stopping);
        log::write(kTag + QStringLiteral("%1초라 폐기 (30초 미만)").arg(result.durationSeconds));
        QCoro::Task<void> finishing = finishCapture(*parts, dropped, false, true);
        co_await std::move(finishing);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (!self)
            co_return;
        m_ending = false;
        startTimer();
        parts->tell(texts::stopFailed);
        co_return;
    }
    if (dropped.mediaJobId) {
        try {
            parts->deletions->discard(*dropped.mediaJobId);
        } catch (...) {
            logFailure(QStringLiteral("짧은 녹음 작업 폐기 실패: "), std::current_exception());
        }
    }
    if (!self)
        co_return;
    resetToIdle();
    parts->tell(texts::tooShort);
}

QCoro::Task<void> RecordingController::discard()
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const Session dropped = session();
    m_ending = true;
    bool stopFailed = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(dropped.assetId.value_or(QString()));
        const NativeRecordingStopResult result = co_await std::move(stopping);
        log::write(kTag + QStringLiteral("폐기: %1초").arg(result.durationSeconds));
    } catch (...) {
        stopFailed = true;
    }
    if (stopFailed) {
        if (!self)
            co_return;
        m_ending = false;
        parts->tell(texts::stopFailed);
        co_return;
    }
    try {
        QCoro::Task<void> finishing = finishCapture(*parts, dropped, false, true);
        co_await std::move(finishing);
    } catch (...) {
        logFailure(QStringLiteral("녹음 폐기 실패: "), std::current_exception());
    }
    if (self) {
        m_pausing = false;
        m_resuming = false;
    }
    if (dropped.mediaJobId) {
        try {
            parts->deletions->discard(*dropped.mediaJobId);
        } catch (...) {
            logFailure(QStringLiteral("녹음 작업 폐기 실패: "), std::current_exception());
        }
    }
    if (!self)
        co_return;
    stopLevelMonitor();
    cancelTimer();
    m_state = State::Idle;
    m_seconds = 0;
    m_inputStatus.clear();
    clearSession();
    m_busy = false;
    m_tenMinuteWarningShown = false;
    m_saving = false;
    m_leaving = false;
    resetWaveform();
    redraw();
}

QCoro::Task<void> RecordingController::runBack()
{
    if (m_state == State::Finalizing)
        co_return;
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    if (m_state == State::Finished) {
        // The ended session stays unsaved with its job; opening the screen again re-attaches it.
        parts->goToDashboard();
        co_return;
    }
    if (m_state == State::Idle || m_leaving) {
        parts->popOrGoHome();
        co_return;
    }
    QPointer<RecordingController> self(this);
    QCoro::Task<RecordingExitAction> asking = parts->askExit();
    const RecordingExitAction action = co_await std::move(asking);
    if (!self || action != RecordingExitAction::discard)
        co_return;
    QCoro::Task<void> discarding = discard();
    co_await std::move(discarding);
    if (self && m_state == State::Idle)
        parts->popOrGoHome();
}

QCoro::Task<void> RecordingController::runSelectInput()
{
    if (m_state != State::Idle || m_busy || m_choosingInput)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    m_choosingInput = true;
    redraw();
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<DesktopRecordingInput>> asking = parts->chooseInput();
        const std::optional<DesktopRecordingInput> chosen = co_await std::move(asking);
        if (self && chosen && m_state == State::Idle && !m_busy)
            m_input = *chosen;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        parts->tell(desktopRecordingError(failure));
    m_choosingInput = false;
    redraw();
}

} // namespace tavoni
