/*
 * Defines the three providers through which other code reaches the upload subsystem, its ledger
 * repair and its coordinator. None builds a service here: requireInstalled stands in as the
 * creator, so the composition root has to install each one first.
 */
#include "app/services/upload/upload_services.h"
#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<UploadServices> uploadServicesProvider { QStringLiteral("uploadServices"),
    state::Lifetime::KeepAlive, requireInstalled<UploadServices>("the upload services") };

const state::ServiceProvider<UploadLedgerRepair> uploadLedgerRepairProvider { QStringLiteral("uploadLedgerRepair"),
    state::Lifetime::KeepAlive, requireInstalled<UploadLedgerRepair>("the upload ledger repair") };

const state::ServiceProvider<UploadCoordinatorHooks> uploadCoordinatorProvider { QStringLiteral("uploadCoordinator"),
    state::Lifetime::KeepAlive, requireInstalled<UploadCoordinatorHooks>("the upload coordinator") };

} // namespace tavoni
