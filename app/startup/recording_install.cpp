/*
 * Makes the recorder's client when its provider is built, with the messenger captured as a plain
 * pointer that must still be valid then. The gate and the ledger are dereferenced, so neither
 * provider may give null.
 */
#include "app/startup/recording_install.h"

#include "app/core/list_parse_ledger.h"
#include "app/services/recording/native_recording_service.h"
#include "app/shell/force_update_gate.h"
#include "platform/state/container.h"

namespace tavoni {

void installRecordingServices(state::Overrides &overrides, channels::Messenger *appEnd)
{
    overrides.install(nativeRecordingServiceProvider, [appEnd](state::Ref &ref) {
        return new state::Service<NativeRecordingService>(std::make_unique<NativeRecordingService>(
            appEnd, *ref.watch(forceUpdateGateProvider), *ref.watch(listParseLedgerProvider)));
    });
}

} // namespace tavoni
