#pragma once

#include <functional>

namespace tavoni {

namespace state {
class Container;
}
class UploadServices;
class AudioStorage;
class PlaybackServices;
class NavigationServices;
class StudyServices;
class ChatServices;
class QuizServices;
class ConsentService;
class TelemetryServices;
class LibraryServices;
class PendingUserFiles;
class StorageSweeps;
class PlayEventFlush;
class SampleLectureInstaller;

/// The subsystems an account's departure reaches: their per-account memory, background work and stored data.
/// None is owned; the container's are never null.
struct AccountNeighbours
{
    UploadServices *uploads = nullptr;
    AudioStorage *audioStorage = nullptr;
    PlaybackServices *playback = nullptr;
    NavigationServices *navigation = nullptr;
    StudyServices *study = nullptr;
    ChatServices *chat = nullptr;
    QuizServices *quizzes = nullptr;
    ConsentService *consent = nullptr;
    TelemetryServices *telemetry = nullptr;
    LibraryServices *library = nullptr;
    // What an account's entry starts or retries; a departure needs none of them.
    PendingUserFiles *pendingFiles = nullptr;
    StorageSweeps *sweeps = nullptr;
    PlayEventFlush *playEvents = nullptr;
    SampleLectureInstaller *sample = nullptr;
};

/// Hands the neighbours over when a departure needs them, not before: a container without them can still run
/// sign-ins.
using AccountNeighboursSource = std::function<AccountNeighbours()>;

/// The neighbours the container serves; throws when one is not installed there.
AccountNeighbours accountNeighboursIn(state::Container &container);

} // namespace tavoni
