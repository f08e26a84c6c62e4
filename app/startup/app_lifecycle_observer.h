#pragma once

#include "app/navigation/app_lifecycle.h"
#include "app/navigation/auth_state_source.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/audio/playback_services.h"
#include "app/services/chat/chat_services.h"
#include "app/services/library/library_services.h"

#include <QObject>

namespace tavoni {

/// The app-wide answer to lifecycle changes, registered once by the start-up before the root view so it hears
/// every change first. A pause stops playback and saves what would be lost (play events, storage sweep); a
/// resume brings the lecture list up to date and, if a chat screen made the chat state, resyncs chat. Each call
/// returns at once; the work runs detached and its failures go to the zone handler.
class AppLifecycleObserver : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        AudioPlayback &audio;
        PlayEventFlush &playEvents;
        StorageSweeps &sweeps;
        LectureSync &lectures;
        ChatResume &chat;
    };

    /// The sources and services must outlive it.
    AppLifecycleObserver(
        AppLifecycleSource &lifecycle, AuthStateSource &auth, Services services, QObject *parent = nullptr);

private:
    void onStateChanged(AppLifecycleState state);
    void onPaused();
    void onResumed();

    AuthStateSource &m_auth;
    Services m_services;
};

} // namespace tavoni
