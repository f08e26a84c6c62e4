#include "app/startup/standin_services.h"

#include "app/models/sample_lecture_id.h"
#include "app/shell/connectivity_client.h"
#include "app/shell/error_presenter.h"
#include "platform/state/overrides.h"
#include "platform/state/provider_handle.h"

#include <algorithm>

namespace tavoni {

namespace {

template<class T> void lend(state::Overrides &overrides, const state::ServiceProvider<T> &provider, T *service)
{
    overrides.install(provider, [service](state::Ref &) { return state::Service<T>::borrowing(service); });
}

} // namespace

QCoro::Task<void> StandInStudyServices::runInEditWriteGate(QString, std::function<QCoro::Task<void>()> body)
{
    // Nothing else writes through the gate, so no earlier turn of the key can still be running.
    QCoro::Task<void> turn = body();
    co_await std::move(turn);
}

QCoro::Task<bool> StandInStudyServices::ensureNoteEditable(QPointer<QObject> context, QString lectureId)
{
    if (isSampleLectureId(lectureId))
        co_return false;
    state::Container *run = context ? state::containerServing(context.data()) : nullptr;
    QPointer<ConnectivityClient> client = run ? run->read(connectivityClientProvider)->get() : nullptr;
    if (!client)
        co_return true;
    ConnectivityResults results;
    try {
        QCoro::Task<ConnectivityResults> checking = client->checkConnectivity();
        results = co_await std::move(checking);
    } catch (const std::exception &) {
        // A platform that cannot tell is no reason to keep the user from their notes.
        co_return true;
    }
    const bool offline = !results.isEmpty() && std::all_of(results.begin(), results.end(), [](ConnectivityResult r) {
        return r == ConnectivityResult::none;
    });
    if (!offline)
        co_return true;
    ErrorPresenter::show(context.data(), QStringLiteral("노트를 고치려면 인터넷 연결이 필요해요"));
    co_return false;
}

void StandInServices::install(state::Overrides &overrides)
{
    lend<StudyServices>(overrides, studyServicesProvider, &study);
    lend<ConsentService>(overrides, consentServiceProvider, &consent);
    lend<AiConsentChoice>(overrides, aiConsentChoiceProvider, &aiConsent);
    lend<TelemetryServices>(overrides, telemetryServicesProvider, &telemetry);
}

QCoro::Task<void> StandInServices::initialize(state::Container &)
{
    co_return;
}

} // namespace tavoni
