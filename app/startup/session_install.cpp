/*
 * Registers the session's objects with the run's container. Only the backend client is made here,
 * out of the container's update gate and the composition's auth slot and owner guard; the
 * lifecycle, the auth state, the runtime and the auth services are lent, so the container sees the
 * same objects as the composition. All of them must outlive the container.
 */
#include "app/startup/session_install.h"

#include "app/navigation/app_lifecycle.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/auth_notifier.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/app_runtime.h"
#include "app/services/upload/upload_folder_notice.h"
#include "app/shell/force_update_gate.h"
#include "platform/state/container.h"

namespace tavoni {

void installSessionServices(state::Overrides &overrides, SessionParts parts)
{
    // The factories run after this function has returned, so they capture pointers to the objects
    // and not parts, which is gone by then.
    const auth::AuthClientSlot *slot = &parts.authClient;
    const SessionOwnerGuard *ownerGuard = &parts.ownerGuard;
    AppRuntime *runtime = &parts.runtime;
    AuthStateSource *auth = &parts.auth;
    AppLifecycleSource *lifecycle = &parts.lifecycle;
    AuthServices *authServices = &parts.authServices;
    overrides
        .install(apiServiceProvider,
            [slot, ownerGuard](state::Ref &ref) {
                ForceUpdateGate *gate = ref.watch(forceUpdateGateProvider);
                auto *api = new ApiService(ApiClient::make({ .baseUrl = ApiClient::defaultBaseUrl(),
                    .gate = *gate,
                    .authClient = *slot,
                    .ownerGuard = ownerGuard }));
                // Set before the client is returned, so no reader of the provider gets one without
                // the folder rule.
                api->setUploadFolderRule(
                    std::make_shared<UploadFolderFallback>(*ref.watch(uploadFolderNoticeProvider)));
                return api;
            })
        .install(appLifecycleProvider,
            [lifecycle](state::Ref &) { return state::Service<AppLifecycleSource>::borrowing(lifecycle); })
        .install(
            rootAuthStateProvider, [auth](state::Ref &) { return state::Service<AuthStateSource>::borrowing(auth); })
        // The runtime stays with the composition (the links listener needs it before the container exists), so the
        // container only borrows it.
        .install(appRuntimeProvider, [runtime](state::Ref &) { return state::Service<AppRuntime>::borrowing(runtime); })
        .install(authServicesProvider,
            [authServices](state::Ref &) { return state::Service<AuthServices>::borrowing(authServices); });
}

} // namespace tavoni
