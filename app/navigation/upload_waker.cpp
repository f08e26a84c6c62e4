#include "app/navigation/upload_waker.h"

#include "platform/async/spawn.h"

namespace tavoni {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::microseconds wakePeriod = 30s;

QCoro::Task<void> wakeFor(QString userId, UploadWorkQuery *jobs, UploadCoordinatorHooks *coordinator)
{
    try {
        // The awaited value is bound to a local first: GCC 12 lays out the frame of a coroutine that awaits inside
        // an `if` condition with that condition's temporary where the resume address belongs, and the resume after
        // the suspending wake below then jumps into data.
        const bool hasWork = co_await jobs->hasActiveUploadWork(userId);
        if (hasWork)
            co_await coordinator->wake(userId);
    } catch (...) {
        // The next tick asks again; a wake that failed has nothing to tell the user.
    }
}

} // namespace

UploadWaker::UploadWaker(AuthStateSource &auth, UploadWorkQuery &jobs, UploadCoordinatorHooks &coordinator)
    : m_auth(auth)
    , m_jobs(jobs)
    , m_coordinator(coordinator)
{
}

UploadWaker::~UploadWaker() = default;

void UploadWaker::arm()
{
    cancel();
    m_ticker = std::make_unique<JitteredTicker>(wakePeriod, [this] { wakeIfNeeded(); });
}

void UploadWaker::cancel()
{
    m_ticker.reset();
}

void UploadWaker::wakeIfNeeded()
{
    const AuthState state = m_auth.current();
    const bool signedIn = state.phase == AuthPhase::authenticated || state.phase == AuthPhase::needsConsent;
    if (!signedIn || !state.userId || state.userId->isEmpty())
        return;
    async::spawn(wakeFor(*state.userId, &m_jobs, &m_coordinator), QStringLiteral("[UploadWaker] "));
}

} // namespace tavoni
