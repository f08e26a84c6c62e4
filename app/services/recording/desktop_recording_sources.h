#pragma once

#include "platform/channels/encodable_value.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace tavoni {

class ListParseLedger;

/// A microphone the recorder can capture.
struct DesktopMicrophoneSource
{
    /// The endpoint id the start call names.
    QString id;
    QString name;

    bool operator==(const DesktopMicrophoneSource &) const = default;
};

/// An application whose sound the recorder can capture.
struct DesktopApplicationSource
{
    /// The process id.
    std::int64_t id = 0;
    /// The title of its window.
    QString name;

    bool operator==(const DesktopApplicationSource &) const = default;
};

/// The inputs the host offers for a recording.
struct DesktopRecordingSources
{
    QList<DesktopMicrophoneSource> microphones;
    QList<DesktopApplicationSource> applications;
    /// Whether the computer's sound (and so one application's) can be recorded at all.
    bool supportsSystemAudio = false;

    /// Reads the host's answer: null is an empty choice; a list key holding anything but a list throws
    /// FormatError; an item that cannot be read is left out and counted in `ledger` under its list's site.
    static DesktopRecordingSources fromReply(const channels::EncodableValue &reply, ListParseLedger &ledger);

    bool operator==(const DesktopRecordingSources &) const = default;
};

} // namespace tavoni
