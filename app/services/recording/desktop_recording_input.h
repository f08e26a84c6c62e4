#pragma once

#include "platform/channels/encodable_value.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace tavoni {

/// Arguments of a recorder call in the order they are built. The channel's map orders its keys by itself, so the
/// order is kept here, where the app decides it.
using RecorderArguments = QList<std::pair<QString, channels::EncodableValue>>;

/// The map a recorder call sends.
channels::EncodableMap toEncodableMap(const RecorderArguments &arguments);

/// What a recording captures: a microphone, everything the computer plays, or one application's sound, the last
/// two with a microphone mixed in on request.
struct DesktopRecordingInput
{
    /// "microphone", "application" or "system".
    QString kind = QStringLiteral("microphone");
    /// The process whose sound is recorded, for kind "application".
    std::optional<std::int64_t> processId;
    /// The microphone's endpoint; none means the system's default microphone.
    std::optional<QString> microphoneId;
    /// Mixes the microphone into an application or system recording.
    bool includeMicrophone = false;
    /// What the recording screen shows for the input.
    QString label = QStringLiteral("마이크");

    /// The input until the user chooses another: the default microphone.
    static DesktopRecordingInput defaultInput() { return {}; }

    /// The "input" argument of a start: "kind", "processId" (application only), "microphoneId" (whenever one is
    /// set, whatever the kind), "includeMicrophone".
    RecorderArguments toArguments() const;
    channels::EncodableMap toMap() const { return toEncodableMap(toArguments()); }

    /// The "input" map of a snapshot. The label follows the kind, since the host does not keep the one the user
    /// saw. Throws FormatError for a value of the wrong kind.
    static DesktopRecordingInput fromMap(const channels::EncodableValue &map);

    bool operator==(const DesktopRecordingInput &) const = default;
};

} // namespace tavoni
