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

/// The subsystems an account's departure reaches: their per-account memory, background work and stored data.
/// None is owned, none is null.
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
};

/// Hands the neighbours over when a departure needs them, not before: a container without them can still run
/// sign-ins.
using AccountNeighboursSource = std::function<AccountNeighbours()>;

/// The neighbours the container serves; throws when one is not installed there.
AccountNeighbours accountNeighboursIn(state::Container &container);

} // namespace tavoni
