/*
 * Gathers the subsystems that an account's arrival or departure touches into one struct of
 * borrowed pointers, reading each from its provider in the container at the moment of the call.
 */
#include "app/providers/account_neighbours.h"

#include "app/providers/navigation_services.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/audio/playback_services.h"
#include "app/services/chat/chat_services.h"
#include "app/services/consent/consent_service.h"
#include "app/services/library/library_services.h"
#include "app/services/quiz/quiz_services.h"
#include "app/services/study/study_services.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/services/upload/upload_services.h"
#include "platform/state/container.h"

namespace tavoni {

// The pointers stay owned by the container's services, so the result should be used while the
// container lives and not kept beyond it.
AccountNeighbours accountNeighboursIn(state::Container &container)
{
    // Designated initialisers must follow the order in which the struct declares its fields. A
    // field added there but not listed here would still build and quietly stay null, which breaks
    // the promise that the container's neighbours are never null.
    return { .uploads = container.read(uploadServicesProvider)->get(),
        .audioStorage = container.read(audioStorageProvider)->get(),
        .playback = container.read(playbackServicesProvider)->get(),
        .navigation = container.read(navigationServicesProvider)->get(),
        .study = container.read(studyServicesProvider)->get(),
        .chat = container.read(chatServicesProvider)->get(),
        .quizzes = container.read(quizServicesProvider)->get(),
        .consent = container.read(consentServiceProvider)->get(),
        .telemetry = container.read(telemetryServicesProvider)->get(),
        .library = container.read(libraryServicesProvider)->get(),
        .pendingFiles = container.read(pendingUserFilesProvider)->get(),
        .sweeps = container.read(storageSweepsProvider)->get(),
        .playEvents = container.read(playEventFlushProvider)->get(),
        .sample = container.read(sampleLectureInstallerProvider)->get() };
}

} // namespace tavoni
