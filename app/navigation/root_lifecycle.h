#pragma once

#include "app/navigation/app_lifecycle.h"
#include "app/navigation/auth_state_source.h"
#include "app/navigation/root_services.h"
#include "app/navigation/upload_waker.h"
#include "app/services/upload/upload_services.h"

#include <QObject>

namespace tavoni {

/// How the root view answers the app's lifecycle for as long as it lives: the upload waker runs from its start
/// until a pause or detach and is armed again, with an immediate wake, on every resume; a resume also tells the
/// coordinator and runs the sign-in checks. Made by the start-up after its own lifecycle observer, so the
/// observer hears each change first. The sources and services must outlive it.
class RootLifecycle : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        UploadWorkQuery &jobs;
        UploadCoordinatorHooks &coordinator;
        UploadDiagnosticRecorder &diagnostics;
        ResumeSignInChecks &signIn;
    };

    RootLifecycle(AppLifecycleSource &lifecycle, AuthStateSource &auth, Services services, QObject *parent = nullptr);
    ~RootLifecycle() override;

private:
    void onStateChanged(AppLifecycleState state);

    Services m_services;
    UploadWaker m_waker;
};

} // namespace tavoni
