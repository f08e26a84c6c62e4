/*
 * Gathers from one container the services a lecture purge has to reach, as a set of pointers and
 * one callback.
 */
#include "app/startup/account_file_library_services.h"

#include "app/services/audio/audio_storage.h"
#include "app/services/audio/playback_services.h"
#include "app/services/book/book_services.h"
#include "app/services/chat/chat_services.h"
#include "app/services/library/result_data_service.h"
#include "app/services/quiz/quiz_services.h"
#include "app/services/upload/upload_services.h"
#include "platform/state/container.h"

#include <QPointer>

namespace tavoni {

LecturePurgeNeighbours lecturePurgeNeighboursIn(state::Container *container)
{
    // Without a container the result is value-initialised, so no service is looked up.
    if (!container)
        return {};
    const QPointer<state::Container> alive(container);
    // Only the cached results are looked up at the time of the call, and that callback does
    // nothing once the container is gone. The other members are read now and carry no such check,
    // so the result should not be used beyond the container's life.
    return {
        .clearCachedResults =
            [alive](const QString &lectureId) {
                if (alive)
                    alive->read(resultDataServiceProvider)->get()->clearCache(lectureId);
            },
        .quizzes = container->read(quizServicesProvider)->get(),
        .library = container->read(libraryServicesProvider)->get(),
        .chat = container->read(chatServicesProvider)->get(),
        .books = container->read(bookServicesProvider)->get(),
        .playback = container->read(playbackServicesProvider)->get(),
        .audio = container->read(audioStorageProvider)->get(),
        .uploads = container->read(uploadServicesProvider)->get(),
    };
}

} // namespace tavoni
