#pragma once

#include "app/services/telemetry/acquisition_reporter.h"
#include "app/services/telemetry/attribution_service.h"
#include "app/services/telemetry/diagnostic_sync_service.h"
#include "app/services/telemetry/engagement_service.h"
#include "app/services/telemetry/install_measurement_ledger.h"
#include "app/services/telemetry/push_client.h"
#include "app/services/telemetry/push_service.h"
#include "app/startup/app_telemetry_services.h"
#include "app/startup/composition_basics.h"

#include <functional>

namespace tavoni {

class ListParseDiagnosticService;
class UploadDiagnosticService;
namespace state {
class Overrides;
}

/// The reports of one composition: engagement, diagnostics upload, acquisition and install attribution, push
/// registration and the review prompt, made with the composition and lent to its run's container. They reach the
/// backend through that container's client once it exists; a report asked for before then fails like one without a
/// network.
class TelemetryInstall
{
public:
    struct Neighbours
    {
        UploadDiagnosticService &uploadDiagnostics;
        /// The run's drop records, null until the start-up made them.
        std::function<ListParseDiagnosticService *()> listParseDiagnostics;
    };

    TelemetryInstall(CompositionBasics basics, Neighbours neighbours);
    TelemetryInstall(const TelemetryInstall &) = delete;
    TelemetryInstall &operator=(const TelemetryInstall &) = delete;

    void install(state::Overrides &overrides);

    TelemetryServices &services() { return m_services; }

private:
    void clearListParseDiagnostics();

    CompositionBasics m_basics;
    Neighbours m_neighbours;
    InstallMeasurementLedger m_ledger { m_basics.preferences };
    AttributionService m_attribution { m_ledger };
    EngagementService m_engagement;
    DiagnosticSyncService m_diagnostics;
    AcquisitionReporter m_acquisition;
    // This desktop has no push messaging for the app.
    UnavailablePushClient m_pushClient;
    PushService m_push;
    AppTelemetryServices m_services;
};

} // namespace tavoni
