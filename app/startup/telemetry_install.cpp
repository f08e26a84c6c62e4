/*
 * Wires the telemetry services of one composition to the run's backend, router and container, none
 * of which need exist when the object is made. Each callback holds a copy of the function that
 * yields the container and calls it when the callback runs, so the same service works before and
 * after the container appears. The services are members here, and `install` lends them to the
 * container by address; the review prompt is the exception, made by its factory and owned by its
 * wrapper.
 */
#include "app/startup/telemetry_install.h"

#include "app/core/list_parse_ledger.h"
#include "app/navigation/intro_motion_suppression.h"
#include "app/navigation/root_navigator.h"
#include "app/services/api/api_service.h"
#include "app/services/list_parse_diagnostic_service.h"
#include "app/services/telemetry/review_prompt.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/startup/run_backend.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

// Navigates only while the root view shows the run's router.
void navigate(const std::function<state::Container *()> &run, const QString &location, bool push)
{
    // Two things can be missing: the container before start-up has made it, and the mounted router
    // while the root view shows something else. In both cases the location is dropped, not kept
    // for later.
    state::Container *container = run();
    router::Router *router = container ? container->read(rootNavigatorProvider)->mountedRouter() : nullptr;
    if (!router)
        return;
    if (push)
        router->pushPage(location);
    else
        router->go(location);
}

} // namespace

// Members are built in the order the header declares them, not the order written here. The basics
// come first because the callbacks copy `run` out of them, the ledger and attribution precede the
// engagement service that uses them, and `m_services` comes last because it refers to the others.
// Moving a declaration can hand out something not yet built.
TelemetryInstall::TelemetryInstall(CompositionBasics basics, Neighbours neighbours)
    : m_basics(std::move(basics))
    , m_neighbours(std::move(neighbours))
    , m_engagement(m_basics.preferences, m_attribution,
          [run = m_basics.run](QVariantList events, std::optional<AccountStamp> stamp) -> QCoro::Task<void> {
              // `run` is a capture, so it lives in the lambda object and not in the coroutine's
              // frame. It is used up before the first suspension; reading it after the `co_await`
              // would need the lambda to be still alive. The other senders below follow the same
              // pattern.
              QCoro::Task<void> sending = backendOf(run).postEngagementBatch(std::move(events), std::move(stamp));
              co_await std::move(sending);
          })
    , m_diagnostics({ .preferences = m_basics.preferences,
          .uploadEvents = [uploads = &m_neighbours.uploadDiagnostics] { return uploads->readRecentEventsForTest(); },
          .dropRecords =
              [drops = m_neighbours.listParseDiagnostics] {
                  // Asked at each upload, because the records may be made after this object; until
                  // then the upload simply carries no drop records.
                  ListParseDiagnosticService *records = drops();
                  return records ? records->records() : QList<QJsonObject>();
              },
          .send = [run = m_basics.run](QList<DiagnosticBatchItem> items) -> QCoro::Task<bool> {
              QCoro::Task<bool> sending = backendOf(run).postDiagnosticsBatch(std::move(items));
              const bool accepted = co_await std::move(sending);
              co_return accepted;
          } })
    , m_acquisition(m_ledger,
          [run = m_basics.run](AccountStamp stamp, QString answer, int version) -> QCoro::Task<void> {
              QCoro::Task<bool> sending = backendOf(run).postAcquisition(stamp, std::nullopt, answer, version);
              co_await std::move(sending);
          })
    , m_push({ .preferences = m_basics.preferences,
          .client = m_pushClient,
          .registerOnServer = [run = m_basics.run](QString token) -> QCoro::Task<void> {
              QCoro::Task<void> sending = backendOf(run).registerPushToken(std::move(token));
              co_await std::move(sending);
          },
          .unregisterOnServer
          = [run = m_basics.run](QString token, std::optional<QString> accessToken) -> QCoro::Task<void> {
              QCoro::Task<void> sending = backendOf(run).unregisterPushToken(std::move(token), std::move(accessToken));
              co_await std::move(sending);
          },
          .go = [run = m_basics.run](QString location) { navigate(run, location, false); },
          .push = [run = m_basics.run](QString location) { navigate(run, location, true); },
          .suppressIntro =
              [run = m_basics.run] {
                  if (state::Container *container = run())
                      container->read(introMotionSuppressionProvider)->suppress();
              } })
    , m_services({ .engagement = m_engagement,
          .attribution = m_attribution,
          .diagnostics = m_diagnostics,
          .push = m_push,
          .clearListParseDiagnostics = [this] { clearListParseDiagnostics(); } })
{
}

// Clears both places that hold parse drops, the container's ledger and the drop records. Each is
// checked by itself, since either may not exist yet, and a missing one doesn't keep the other from
// being cleared.
void TelemetryInstall::clearListParseDiagnostics()
{
    if (state::Container *container = m_basics.run())
        container->read(listParseLedgerProvider)->reset();
    if (ListParseDiagnosticService *records = m_neighbours.listParseDiagnostics())
        records->clear();
}

// The factories capture `this` and two of them lend members, so this object must outlive the
// container.
void TelemetryInstall::install(state::Overrides &overrides)
{
    overrides
        .install(telemetryServicesProvider,
            [this](state::Ref &) { return state::Service<TelemetryServices>::borrowing(&m_services); })
        .install(acquisitionReporterProvider,
            [this](state::Ref &) { return state::Service<AcquisitionReporter>::borrowing(&m_acquisition); })
        // The one review prompt of the run remembers in the preferences that it asked.
        .install(reviewPromptServiceProvider, [this](state::Ref &) {
            // Owned by the container's service, but it points at the composition's preferences.
            return new state::Service<ReviewPromptService>(std::make_unique<InAppReviewPrompt>(
                std::make_unique<UnavailableReviewClient>(), &m_basics.preferences));
        });
}

} // namespace tavoni
