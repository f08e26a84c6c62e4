/*
 * Assembles the run's one quiz notifier out of services read from the container; the notifier gets
 * references and owns none of them.
 */
#include "app/providers/quiz/quiz_providers.h"

#include "app/core/list_parse_ledger.h"
#include "app/providers/intro_tour_counters.h"
#include "app/providers/quiz/quiz_presence.h"
#include "app/services/api/api_service.h"
#include "app/services/library/library_services.h"
#include "app/services/quiz/quiz_repository.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/state/container.h"

namespace tavoni {

const state::Provider<QuizNotifier> quizProvider { QStringLiteral("quiz"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) {
        // Read, not watched: each of these lives for the run, and only the account flows rebuild the quiz state.
        state::Container *container = ref.container();
        // The entries must stay in the order in which `Neighbours` declares its fields, as
        // designated initializers require. Each result is dereferenced on the spot, so every
        // service has to exist by the time the first screen reads this provider.
        return new QuizNotifier({
            .repository = *container->read(quizRepositoryProvider)->get(),
            .api = *container->read(apiServiceProvider),
            .telemetry = *container->read(telemetryServicesProvider)->get(),
            .tour = *container->read(introTourCountersProvider)->get(),
            .queue = *container->read(libraryServicesProvider)->get(),
            .ledger = *container->read(listParseLedgerProvider),
            .presence = *container->read(quizPresenceProvider)->get(),
        });
    } };

} // namespace tavoni
