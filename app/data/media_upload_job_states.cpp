#include "app/data/media_upload_job_states.h"

#include <array>
#include <cstddef>

namespace tavoni {

namespace {

// Indexed by the enumerators' values, which run from 0 without gaps.
constexpr std::array<QLatin1String, 9> kUploadStates { QLatin1String("waiting"), QLatin1String("preparing"),
    QLatin1String("initializing"), QLatin1String("uploading"), QLatin1String("finalizing"),
    QLatin1String("transientFailed"), QLatin1String("actionRequired"), QLatin1String("completed"),
    QLatin1String("paused") };

constexpr std::array<QLatin1String, 11> kServerStates { QLatin1String("none"), QLatin1String("created"),
    QLatin1String("uploading"), QLatin1String("finalizing"), QLatin1String("queued"), QLatin1String("assigned"),
    QLatin1String("processing"), QLatin1String("completed"), QLatin1String("failed"), QLatin1String("canceled"),
    QLatin1String("archived") };

constexpr std::array<QLatin1String, 5> kSourceKinds { QLatin1String("appRecording"), QLatin1String("pickedFile"),
    QLatin1String("webRecording"), QLatin1String("sharedFile"), QLatin1String("legacyRecording") };

constexpr std::array<QLatin1String, 10> kReasons { QLatin1String("none"), QLatin1String("authRequired"),
    QLatin1String("aiConsentRequired"), QLatin1String("duplicateDecision"), QLatin1String("fileMissing"),
    QLatin1String("fileInvalid"), QLatin1String("storageRequired"), QLatin1String("reselectRequired"),
    QLatin1String("recoveredRecording"), QLatin1String("userCancelled") };

template<typename Enum, std::size_t N> QString nameOf(const std::array<QLatin1String, N> &names, Enum value)
{
    return QString(names.at(static_cast<std::size_t>(value)));
}

template<typename Enum, std::size_t N>
std::optional<Enum> find(const std::array<QLatin1String, N> &names, QStringView stored)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (stored == names[i])
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

} // namespace

QString storedText(MediaJobUploadState state)
{
    return nameOf(kUploadStates, state);
}

QString storedText(MediaJobServerState state)
{
    return nameOf(kServerStates, state);
}

QString storedText(MediaJobSourceKind kind)
{
    return nameOf(kSourceKinds, kind);
}

QString storedText(MediaJobActionRequiredReason reason)
{
    return nameOf(kReasons, reason);
}

MediaJobUploadState readUploadState(QStringView stored)
{
    return find<MediaJobUploadState>(kUploadStates, stored).value_or(MediaJobUploadState::Paused);
}

MediaJobServerState readServerState(QStringView stored)
{
    return find<MediaJobServerState>(kServerStates, stored).value_or(MediaJobServerState::None);
}

MediaJobSourceKind readSourceKind(QStringView stored)
{
    return find<MediaJobSourceKind>(kSourceKinds, stored).value_or(MediaJobSourceKind::PickedFile);
}

std::optional<MediaJobActionRequiredReason> readActionRequiredReason(QStringView stored)
{
    return find<MediaJobActionRequiredReason>(kReasons, stored);
}

} // namespace tavoni
