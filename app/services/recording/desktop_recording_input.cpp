/*
 * Turns a recording input into the arguments of a recorder call and reads one back from the
 * recorder's map. The label is not sent, so an input read back may compare unequal to the one sent
 * when their labels differ.
 */
#include "app/services/recording/desktop_recording_input.h"

#include "app/services/recording/recorder_values.h"

namespace tavoni {

using channels::EncodableValue;

channels::EncodableMap toEncodableMap(const RecorderArguments &arguments)
{
    channels::EncodableMap map;
    // Assignment by key means a later argument replaces an earlier one of the same name.
    for (const auto &[key, value] : arguments)
        map[EncodableValue(key)] = value;
    return map;
}

RecorderArguments DesktopRecordingInput::toArguments() const
{
    RecorderArguments arguments { { QStringLiteral("kind"), kind } };
    // An application input without a process id still sends the key, with null; a missing
    // microphone id leaves its key out.
    if (kind == u"application")
        arguments.append({ QStringLiteral("processId"), processId ? EncodableValue(*processId) : EncodableValue() });
    if (microphoneId)
        arguments.append({ QStringLiteral("microphoneId"), *microphoneId });
    arguments.append({ QStringLiteral("includeMicrophone"), includeMicrophone });
    return arguments;
}

DesktopRecordingInput DesktopRecordingInput::fromMap(const EncodableValue &map)
{
    DesktopRecordingInput input;
    input.kind = recorder::optionalText(map, u"kind").value_or(QStringLiteral("microphone"));
    input.processId = recorder::optionalWhole(map, u"processId");
    input.microphoneId = recorder::optionalText(map, u"microphoneId");
    input.includeMicrophone = recorder::exactlyTrue(map, u"includeMicrophone");
    // The kind is not checked against the known ones: an unknown kind is kept as it came and
    // labelled as a microphone.
    if (input.kind == u"application")
        input.label = QStringLiteral("선택한 앱 소리");
    else if (input.kind == u"system")
        input.label = QStringLiteral("컴퓨터 전체 소리");
    else
        input.label = QStringLiteral("마이크");
    return input;
}

} // namespace tavoni
