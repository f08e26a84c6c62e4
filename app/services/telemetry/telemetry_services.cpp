/*
 * Defines the provider through which the app reads its telemetry services; requireInstalled
 * supplies its factory.
 */
#include "app/services/telemetry/telemetry_services.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<TelemetryServices> telemetryServicesProvider { QStringLiteral("telemetryServices"),
    state::Lifetime::KeepAlive, requireInstalled<TelemetryServices>("the telemetry services") };

} // namespace tavoni
