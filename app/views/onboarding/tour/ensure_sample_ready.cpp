/*
 * Decides whether the tour can run on the sample lecture, in two stages: installed first, then
 * visible in the lecture list. `ensureSampleReadyForTutorial` drives both and stops at the first
 * that says no. The run is held through a `QPointer` and looked at again after each stage's
 * suspension, because it can be destroyed while a coroutine waits. A failed install ends as a
 * logged false; a failed or slow list load only moves on to polling.
 */
#include "app/views/onboarding/tour/ensure_sample_ready.h"

#include "app/providers/lecture_list_provider.h"
#include "app/services/library/library_services.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/telemetry/failure_kind.h"
#include "platform/async/delay.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

const QString ensureSampleReadyTag = QStringLiteral("[튜토리얼] ");
// The sample is written into the list by a compose that may still be running when the tour is asked for.
constexpr auto kSampleListWait = 3000ms;
constexpr auto kSampleListLook = 200ms;

bool listsSample(const LectureListNotifier *list)
{
    return list && std::any_of(list->lectures().cbegin(), list->lectures().cend(), [](const Lecture &lecture) {
        return SampleLectureService::isSample(lecture.id);
    });
}

// Waits for one `stateChanged`, whatever state it brings, so the caller still has to look at the
// list itself. A list that already has a value returns at once, since no further signal need come.
QCoro::Task<void> firstListOf(QPointer<LectureListNotifier> list)
{
    if (!list || list->hasValue())
        co_return;
    auto changed = qCoro(list.data(), &LectureListNotifier::stateChanged);
    co_await std::move(changed);
}

// `checks` is a reference kept across the suspension, so the caller's object must outlive the
// task; `ensureSampleReadyForTutorial` holds it by value in its own frame while it awaits.
QCoro::Task<bool> sampleInstalled(QPointer<state::Container> run, const SampleInstallChecks &checks)
{
    if (checks.isInstalled())
        co_return true;
    QCoro::Task<void> installing = checks.ensureInstalled();
    co_await std::move(installing);
    // Asked again instead of trusting the install's normal return: it can come back without
    // throwing and still leave no sample.
    if (!checks.isInstalled()) {
        log::write(ensureSampleReadyTag + QStringLiteral("샘플 강의가 아직 없어 코스를 미룬다"));
        co_return false;
    }
    co_return bool(run);
}

// `run` must be non-null on entry, as `listen` is called before the first check of it.
QCoro::Task<bool> sampleListed(QPointer<state::Container> run)
{
    // Held for the whole wait, so the list stays loaded while it is looked at.
    state::Listener<LectureListNotifier> subscription = run->listen(lectureListProvider);
    QPointer<LectureListNotifier> list = subscription.get();
    if (list && !list->hasValue()) {
        try {
            QCoro::Task<void> loading = async::withTimeout(firstListOf(list), kSampleListWait);
            co_await std::move(loading);
        } catch (...) {
            // A list that failed or is slow is looked at below all the same.
        }
    }
    // Looks first and pauses after, so a sample already listed costs no delay. With 200 ms steps
    // up to 3000 ms this makes at most 16 looks and 15 pauses, counted from here and not from the
    // load wait above. A run destroyed during a pause ends the loop and falls through to the same
    // log and false.
    for (auto waited = 0ms; run; waited += kSampleListLook) {
        if (listsSample(subscription.get()))
            co_return true;
        if (waited >= kSampleListWait)
            break;
        QCoro::Task<void> pause = async::delay(kSampleListLook);
        co_await std::move(pause);
    }
    log::write(ensureSampleReadyTag + QStringLiteral("샘플이 아직 목록에 없다 — 코스를 미룬다"));
    co_return false;
}

} // namespace

SampleInstallChecks sampleInstallChecksOf(state::Container &run)
{
    // The closure outlives this call, so it keeps a `QPointer` and not the reference. A run that
    // is gone becomes an exception, which `ensureSampleReadyForTutorial` catches and turns into
    // false.
    QPointer<state::Container> container(&run);
    return {
        .isInstalled = [] { return SampleLectureService::isInstalled(); },
        .ensureInstalled = [container]() -> QCoro::Task<void> {
            if (!container)
                throw std::runtime_error("the run is gone");
            QCoro::Task<void> installing = container->read(sampleLectureInstallerProvider)->get()->ensureInstalled();
            co_await std::move(installing);
        },
    };
}

QCoro::Task<bool> ensureSampleReadyForTutorial(QPointer<state::Container> run, SampleInstallChecks checks)
{
    if (!run)
        co_return false;
    try {
        QCoro::Task<bool> installed = sampleInstalled(run, checks);
        const bool ready = co_await std::move(installed);
        // An already installed sample reports true without looking at the run, so the run is
        // checked here before `sampleListed` uses it.
        if (!ready || !run)
            co_return false;
    } catch (...) {
        log::write(
            ensureSampleReadyTag + QStringLiteral("샘플 강의 확인 실패: ") + failureKind(std::current_exception()));
        co_return false;
    }
    QCoro::Task<bool> listed = sampleListed(run);
    const bool ready = co_await std::move(listed);
    co_return ready;
}

QCoro::Task<bool> ensureSampleReadyForTutorial(QPointer<state::Container> run)
{
    if (!run)
        co_return false;
    QCoro::Task<bool> ready = ensureSampleReadyForTutorial(run, sampleInstallChecksOf(*run));
    const bool answer = co_await std::move(ready);
    co_return answer;
}

} // namespace tavoni
