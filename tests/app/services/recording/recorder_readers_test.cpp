/*
 * Checks how raw channel values become the recorder client's typed values, and how a start request
 * becomes call arguments, without a channel or an event loop. Values built with mapOf and listOf
 * go straight into the readers, and the tests compare the results or the exceptions. A null reads
 * like an absent key, and a value of the wrong kind usually throws FormatError, but some fields
 * and list items are read leniently. Those exceptions are what most tables pin down. The last test
 * turns the exceptions themselves into the texts shown to the user.
 */
#include "app/core/format_error.h"
#include "app/core/list_parse_ledger.h"
#include "app/services/recording/desktop_recording_error.h"
#include "app/services/recording/native_recording_errors.h"
#include "app/services/recording/native_recording_service.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/recording/recorder_test_values.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <limits>
#include <stdexcept>

namespace tavoni {
namespace {

using test::EncodableMap;
using test::EncodableValue;
using test::listOf;
using test::mapOf;

// The current time handed to the reply readers, expected back as startedAt whenever a reply has no
// usable one. It falls on a whole second, so it cannot be mistaken for the parsed time in the
// reply table, which ends in 250 ms.
const time::Instant kNow = time::Instant::fromSeconds(1'800'000'000);

// An empty map takes the same path as a real snapshot and must end up equal to a
// default-constructed one, so absent keys are no error.
TEST(SnapshotReading, AnEmptyMapTakesEveryDefaultAndIsNotLive)
{
    const NativeRecordingSnapshot snapshot = NativeRecordingSnapshot::fromMap(EncodableMap {});
    // Equality alone would still pass if the defaults themselves changed, since both sides would
    // change together. The checks after it therefore pin the important defaults by value.
    EXPECT_EQ(snapshot, NativeRecordingSnapshot {});
    EXPECT_EQ(snapshot.state, u"idle");
    EXPECT_EQ(snapshot.phase(), RecordingPhase::idle);
    EXPECT_FALSE(snapshot.isLive());
    EXPECT_FALSE(snapshot.recoveryPath);
    EXPECT_FALSE(snapshot.input);
    // An absent status gives an empty map. A status of the wrong kind does not: it leaves an
    // "unknown" entry, as FieldsThatAcceptAnyValue shows.
    EXPECT_TRUE(snapshot.inputStatus.isEmpty());

    // Null reads like a missing key everywhere.
    const NativeRecordingSnapshot nulls = NativeRecordingSnapshot::fromMap(mapOf({ { "sessionId", nullptr },
        { "state", nullptr }, { "revision", nullptr }, { "input", nullptr }, { "inputStatus", nullptr } }));
    EXPECT_EQ(nulls, NativeRecordingSnapshot {});
}

// Reads a full map, with extra keys the snapshot has no use for. Those must be ignored rather than
// refused, or a host that sends more than the client keeps would break the reading.
TEST(SnapshotReading, ReadsTheHostsSnapshot)
{
    // The three integer fields arrive in different number types here: a 64-bit integer, a double
    // and a plain int. All of them must be accepted.
    const NativeRecordingSnapshot snapshot = NativeRecordingSnapshot::fromMap(mapOf({
        { "sessionId", "a1" },
        { "assetId", "a1" },
        { "ownerUserId", "u1" },
        { "filePath", "/d/audio_assets/a1/capture.aac" },
        { "state", "completed" },
        { "recoveryPath", "/d/audio_assets/a1/capture.aac.recovered.aac" },
        { "revision", std::int64_t(7) },
        { "durationMs", 61'234.9 }, // any number, cut toward zero
        { "validBytes", 4096 },
        { "userPaused", false },
        { "interruptionReason", nullptr },
        { "error", nullptr },
        { "input", mapOf({ { "kind", "system" }, { "microphoneId", "m" }, { "includeMicrophone", true } }) },
        { "inputStatus", mapOf({ { "system", "unavailable" }, { "microphone", "unavailable" } }) },
        // Sent by the host and not kept.
        { "durationSeconds", 61 },
        { "startedAt", "2026-01-01T00:00:00.000Z" },
        { "format", "aac" },
    }));
    EXPECT_EQ(snapshot.sessionId, u"a1");
    EXPECT_EQ(snapshot.filePath, u"/d/audio_assets/a1/capture.aac");
    EXPECT_EQ(snapshot.recoveryPath, QStringLiteral("/d/audio_assets/a1/capture.aac.recovered.aac"));
    EXPECT_EQ(snapshot.revision, 7);
    EXPECT_EQ(snapshot.durationMs, 61'234);
    EXPECT_EQ(snapshot.validBytes, 4096);
    EXPECT_TRUE(snapshot.isCompleted());
    EXPECT_FALSE(snapshot.isLive());
    // Asserted rather than expected, because the next check dereferences the optional.
    ASSERT_TRUE(snapshot.input);
    // The map holds neither a process id nor a label. The process id therefore stays empty, and
    // the label is derived from the kind "system".
    EXPECT_EQ(*snapshot.input,
        (DesktopRecordingInput {
            QStringLiteral("system"), std::nullopt, QStringLiteral("m"), true, QStringLiteral("컴퓨터 전체 소리") }));
    EXPECT_EQ(snapshot.inputStatus.value(QStringLiteral("microphone")), u"unavailable");
}

// "sessionId" wins when it holds a text, and "id" is used when it is absent or null. With neither
// key the session id is empty text, not an error.
TEST(SnapshotReading, TheSessionIdFallsBackToId)
{
    EXPECT_EQ(NativeRecordingSnapshot::fromMap(mapOf({ { "id", "old" } })).sessionId, u"old");
    EXPECT_EQ(NativeRecordingSnapshot::fromMap(mapOf({ { "sessionId", "new" }, { "id", "old" } })).sessionId, u"new");
    EXPECT_EQ(NativeRecordingSnapshot::fromMap(mapOf({ { "sessionId", nullptr }, { "id", "old" } })).sessionId, u"old");
    EXPECT_EQ(NativeRecordingSnapshot::fromMap(mapOf({ { "state", "recording" } })).sessionId, u"");
}

// One bad value refuses the whole snapshot, so a caller gets either a fully read one or an
// exception. Kinds are not converted: the text "7" is no number, and true is not 1. Infinity and
// NaN are doubles, but they have no whole number to be cut to, so they are refused too.
TEST(SnapshotReading, AValueOfTheWrongKindFailsTheWholeSnapshot)
{
    // Each row puts a single key into the map, so nothing but that key's value can cause the
    // exception.
    const struct
    {
        const char *key;
        EncodableValue value;
    } cases[] = {
        { "sessionId", 5 },
        { "id", true },
        { "assetId", 1.5 },
        { "ownerUserId", listOf({}) },
        { "filePath", EncodableMap {} },
        { "state", 1 },
        { "recoveryPath", false },
        { "interruptionReason", 3 },
        { "revision", "7" },
        { "durationMs", true },
        { "validBytes", "4096" },
        { "durationMs", std::numeric_limits<double>::infinity() },
        { "revision", std::numeric_limits<double>::quiet_NaN() },
        // The input's own fields follow the same rule.
        { "input", mapOf({ { "kind", 2 } }) },
        { "input", mapOf({ { "processId", "12" } }) },
        { "input", mapOf({ { "microphoneId", 7 } }) },
    };
    for (const auto &c : cases)
        EXPECT_THROW(NativeRecordingSnapshot::fromMap(mapOf({ { c.key, c.value } })), FormatError) << c.key;
}

// The counterpart of the test above: these fields take a value of the wrong kind without throwing.
// Depending on the field it reads as false, as text, as absent or as "unknown".
TEST(SnapshotReading, FieldsThatAcceptAnyValue)
{
    const struct
    {
        EncodableValue map;
        // Rows look at different fields, so each carries its own check of the snapshot, and the
        // text beside it names the rule when the check fails.
        std::function<bool(const NativeRecordingSnapshot &)> holds;
        const char *what;
    } cases[] = {
        { mapOf({ { "userPaused", "true" } }), [](auto &s) { return !s.userPaused; }, "only the boolean true pauses" },
        { mapOf({ { "userPaused", 1 } }), [](auto &s) { return !s.userPaused; }, "a number is not true" },
        { mapOf({ { "error", 42 } }), [](auto &s) { return s.error == u"42"; }, "an error number reads as text" },
        { mapOf({ { "error", false } }), [](auto &s) { return s.error == u"false"; }, "a flag reads as text" },
        { mapOf({ { "input", "microphone" } }), [](auto &s) { return !s.input; }, "an input that is not a map" },
        { mapOf({ { "inputStatus", listOf({ "active" }) } }),
            [](auto &s) {
                // A status that is not a map still leaves a trace, one "unknown" entry under
                // "input". That keeps it apart from an absent status, which reads as an empty map.
                return s.inputStatus == QMap<QString, QString> { { "input", "unknown" } };
            },
            "a status list" },
        { mapOf({ { "inputStatus", mapOf({ { "system", 3 }, { "microphone", "paused" } }) } }),
            [](auto &s) {
                // Only the bad value is replaced: 3 becomes "unknown", while "paused" next to it
                // is kept.
                return s.inputStatus == QMap<QString, QString> { { "system", "unknown" }, { "microphone", "paused" } };
            },
            "a status value that is not text" },
    };
    for (const auto &c : cases)
        EXPECT_TRUE(c.holds(NativeRecordingSnapshot::fromMap(c.map))) << c.what;

    // Entries under keys that are not text are left out.
    EncodableMap status;
    // Built by hand because mapOf can only make text keys, and this entry needs the number 1 as
    // its key.
    status[EncodableValue(1)] = EncodableValue("active");
    status[EncodableValue("application")] = EncodableValue("active");
    // Two entries go in and one comes out: the one under the number 1 disappears although its
    // value is a valid text.
    EXPECT_EQ(readInputStatus(status), (QMap<QString, QString> { { "application", "active" } }));
}

// Pins phase() and isLive() for each state together with the two fields that refine it. For both
// "paused" and "interrupted", userPaused decides between pausedByUser and interrupted. A reason
// changes the phase of "recording" only when it is "input_silenced". Idle and the three ended
// states are not live. A state the client does not know, even a known one in other letter case,
// counts as live, so an unfamiliar host state is not taken for a finished recording.
TEST(SnapshotReading, PhaseAndLivenessFollowTheStateTable)
{
    const struct
    {
        const char *state;
        bool userPaused;
        // A null pointer here means that the map carries a null reason.
        const char *interruption;
        RecordingPhase phase;
        bool live;
    } cases[] = {
        { "idle", false, nullptr, RecordingPhase::idle, false },
        { "completed", false, nullptr, RecordingPhase::ended, false },
        { "recovered", false, "input_unavailable", RecordingPhase::ended, false },
        { "failed", false, "input_unavailable", RecordingPhase::ended, false },
        { "preparing", false, nullptr, RecordingPhase::preparing, true },
        { "finalizing", false, nullptr, RecordingPhase::finalizing, true },
        { "recording", false, nullptr, RecordingPhase::recording, true },
        { "recording", false, "input_silenced", RecordingPhase::recordingSilenced, true },
        { "recording", false, "input_unavailable", RecordingPhase::recording, true },
        { "paused", true, nullptr, RecordingPhase::pausedByUser, true },
        { "paused", false, nullptr, RecordingPhase::interrupted, true },
        { "interrupted", true, nullptr, RecordingPhase::pausedByUser, true },
        { "interrupted", false, nullptr, RecordingPhase::interrupted, true },
        { "stopping", false, nullptr, RecordingPhase::unknown, true },
        { "Recording", false, nullptr, RecordingPhase::unknown, true },
    };
    for (const auto &c : cases) {
        // Both branches of the conditional are wrapped as EncodableValue so that they share one
        // type, and the row without a reason sends null instead of building a text from a null
        // pointer.
        const NativeRecordingSnapshot snapshot
            = NativeRecordingSnapshot::fromMap(mapOf({ { "state", c.state }, { "userPaused", c.userPaused },
                { "interruptionReason", c.interruption ? EncodableValue(c.interruption) : EncodableValue() } }));
        EXPECT_EQ(snapshot.phase(), c.phase) << c.state << " paused " << c.userPaused;
        EXPECT_EQ(snapshot.isLive(), c.live) << c.state;
    }
    // The phase "ended" covers completed, recovered and failed alike, so isFailed() is needed to
    // tell a failure from the other two.
    EXPECT_TRUE(NativeRecordingSnapshot::fromMap(mapOf({ { "state", "failed" } })).isFailed());
}

// The label is chosen from the kind, and a kind other than "application" or "system" gets the
// microphone label while its own text is kept, as with "loopback". The process id is cut toward
// zero, 4242.9 to 4242. Only the boolean true switches the microphone on, so "yes" reads as false.
TEST(InputReading, LabelsFollowTheKindAndFlagsMustBeTrue)
{
    const struct
    {
        EncodableValue map;
        DesktopRecordingInput expected;
    } cases[] = {
        { EncodableMap {}, DesktopRecordingInput::defaultInput() },
        { mapOf({ { "kind", "application" }, { "processId", 4242.9 }, { "includeMicrophone", true } }),
            { QStringLiteral("application"), 4242, std::nullopt, true, QStringLiteral("선택한 앱 소리") } },
        { mapOf({ { "kind", "system" }, { "includeMicrophone", "yes" } }),
            { QStringLiteral("system"), std::nullopt, std::nullopt, false, QStringLiteral("컴퓨터 전체 소리") } },
        { mapOf({ { "kind", "loopback" }, { "microphoneId", "m2" } }),
            { QStringLiteral("loopback"), std::nullopt, QStringLiteral("m2"), false, QStringLiteral("마이크") } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopRecordingInput::fromMap(c.map), c.expected) << c.expected.kind.toStdString();
}

// Collects the argument names in the order they are sent. It walks the pairs themselves, before
// toEncodableMap turns them into a map, because the order is part of what the tests check.
QStringList keysOf(const RecorderArguments &arguments)
{
    QStringList keys;
    for (const auto &entry : arguments)
        keys.append(entry.first);
    return keys;
}

// "input" is added as the last key, and only when the request has an input. Inside it, the process
// id goes out only for the kind "application", and the microphone id whenever it is set.
TEST(StartArguments, KeysInOrderWithTheConditionalInputKeys)
{
    // The input is left empty for the first check. The loop below then sets it on this same
    // request, so the input is the only thing that differs between the calls.
    NativeRecordingStart request { QStringLiteral("a1"), QStringLiteral("/d/audio_assets/a1/capture.aac"), std::nullopt,
        QStringLiteral("u1"), QStringLiteral("a1") };
    const QStringList common { "filePath", "notificationTitle", "notificationText", "sessionId", "assetId",
        "ownerUserId", "maxDurationSeconds", "alertTexts" };
    EXPECT_EQ(keysOf(NativeRecordingService::startArguments(request)), common) << "no input, no \"input\"";

    // All rows but the default input carry process 77, even where "processId" is not expected. Its
    // absence there comes from the kind and not from an empty value.
    const struct
    {
        DesktopRecordingInput input;
        QStringList keys;
    } cases[] = {
        { DesktopRecordingInput::defaultInput(), { "kind", "includeMicrophone" } },
        { { QStringLiteral("microphone"), 77, QStringLiteral("m1"), false, QString() },
            { "kind", "microphoneId", "includeMicrophone" } },
        { { QStringLiteral("application"), 77, std::nullopt, true, QString() },
            { "kind", "processId", "includeMicrophone" } },
        { { QStringLiteral("application"), 77, QStringLiteral("m1"), true, QString() },
            { "kind", "processId", "microphoneId", "includeMicrophone" } },
        { { QStringLiteral("system"), 77, QStringLiteral("m1"), false, QString() },
            { "kind", "microphoneId", "includeMicrophone" } },
    };
    for (const auto &c : cases) {
        request.input = c.input;
        const RecorderArguments arguments = NativeRecordingService::startArguments(request);
        // Must hold before the loop goes on, because arguments.last() below is taken to be the
        // "input" entry.
        ASSERT_EQ(keysOf(arguments), common + QStringList { "input" });
        // The label is not among the expected keys: it is derived from the kind on reading and is
        // not sent.
        EXPECT_EQ(keysOf(c.input.toArguments()), c.keys) << c.input.kind.toStdString();
        EXPECT_EQ(arguments.last().second, EncodableValue(c.input.toMap()));
    }

    // The request still holds the input of the loop's last row, system sound with microphone "m1"
    // and the microphone off. The two "input" checks below depend on that row staying last.
    const EncodableValue sent = toEncodableMap(NativeRecordingService::startArguments(request));
    EXPECT_EQ(sent.stringAt(u"filePath"), u"/d/audio_assets/a1/capture.aac");
    EXPECT_EQ(sent.stringAt(u"notificationTitle"), u"강의 녹음 중");
    EXPECT_EQ(sent.stringAt(u"notificationText"), u"Tavoni이 강의를 녹음하고 있어요.");
    // Three hours: 3 × 3,600 seconds.
    EXPECT_EQ(sent.intAt(u"maxDurationSeconds"), 10'800);
    EXPECT_EQ(sent.stringAt(u"sessionId"), u"a1");
    EXPECT_EQ(sent.stringAt(u"ownerUserId"), u"u1");
    EXPECT_EQ(sent[u"input"].stringAt(u"microphoneId"), u"m1");
    EXPECT_EQ(sent[u"input"].boolAt(u"includeMicrophone"), false);
    // The alert texts are nested two levels deep, first the alert's name and then "title" or
    // "body". They travel with the start call.
    const EncodableValue &alerts = sent[u"alertTexts"];
    EXPECT_EQ(alerts[u"stopped"].stringAt(u"title"), u"녹음이 멈췄어요");
    EXPECT_EQ(alerts[u"limit"].stringAt(u"body"),
        u"녹음 가능 시간이 다 돼 녹음을 끝냈어요. 지금까지 녹음은 보관했어요 · 눌러서 확인");
    EXPECT_EQ(alerts[u"interrupted"].stringAt(u"body"),
        u"전화나 알람 때문에 녹음이 멈췄어요. 지금까지 녹음은 보관돼요 · 눌러서 이어서 녹음");
    EXPECT_EQ(alerts[u"micTaken"].stringAt(u"title"), u"소리가 녹음되지 않고 있어요");
}

// A start time that is absent, empty or unparseable falls back to the time passed in, and an
// absent state reads as "completed". The duration is rounded to the nearest second, unlike a
// snapshot's milliseconds, which are cut: 59.5 gives 60 and 59.49 gives 59. An absent duration is
// 0.
TEST(StartAndStopReplies, StartTimesAndDurationsAsTheHostSendsThem)
{
    // Dereferenced without a check because the literal is a complete ISO 8601 time; the first row
    // sends the same text.
    const time::Instant sent = *time::parseIso(u"2026-03-01T09:30:00.250Z");
    const struct
    {
        EncodableValue reply;
        time::Instant startedAt;
        qint64 seconds;
        const char *state;
    } cases[] = {
        { mapOf({ { "startedAt", "2026-03-01T09:30:00.250Z" }, { "durationSeconds", 59.5 }, { "state", "recovered" } }),
            sent, 60, "recovered" },
        { mapOf({ { "durationSeconds", 59.49 } }), kNow, 59, "completed" },
        { mapOf({ { "durationSeconds", -0.5 } }), kNow, -1, "completed" }, // halves away from zero
        { mapOf({ { "durationSeconds", 61 } }), kNow, 61, "completed" },
        { mapOf({ { "startedAt", "" } }), kNow, 0, "completed" },
        { mapOf({ { "startedAt", "gestern" } }), kNow, 0, "completed" },
        { EncodableMap {}, kNow, 0, "completed" },
    };
    for (const auto &c : cases) {
        const NativeRecordingStopResult stop = NativeRecordingService::readStopReply(c.reply, kNow);
        EXPECT_EQ(stop.startedAt, c.startedAt);
        EXPECT_EQ(stop.durationSeconds, c.seconds);
        EXPECT_EQ(stop.state, c.state);
        // The same map goes through the start reader as well, since both readers must settle the
        // start time by the same rule. The duration and state in it do not disturb that reader.
        EXPECT_EQ(NativeRecordingService::readStartReply(c.reply, kNow).startedAt, c.startedAt);
    }
}

// A null reply has an exception type of its own, with a different message for start and stop. A
// reply that is present but of the wrong kind throws FormatError. An empty map is neither, and the
// test above accepts it.
TEST(StartAndStopReplies, NullAndWronglyTypedRepliesFail)
{
    // Written as try and catch because the message is checked too. An exception of another type
    // leaves the test body, which GoogleTest reports as a failure.
    try {
        NativeRecordingService::readStartReply(EncodableValue(), kNow);
        ADD_FAILURE() << "a null start reply was accepted";
    } catch (const RecorderEmptyReplyError &error) {
        EXPECT_EQ(error.message(), u"네이티브 녹음 시작 결과가 비어 있습니다.");
    }
    try {
        NativeRecordingService::readStopReply(EncodableValue(), kNow);
        ADD_FAILURE() << "a null stop reply was accepted";
    } catch (const RecorderEmptyReplyError &error) {
        EXPECT_EQ(error.message(), u"네이티브 녹음 종료 결과가 비어 있습니다.");
    }
    EXPECT_THROW(NativeRecordingService::readStartReply(mapOf({ { "filePath", 3 } }), kNow), FormatError);
    EXPECT_THROW(NativeRecordingService::readStartReply(mapOf({ { "startedAt", 3 } }), kNow), FormatError);
    EXPECT_THROW(NativeRecordingService::readStartReply(EncodableValue("started"), kNow), FormatError);
    // The last value is 2^63, one more than the largest qint64. Converting a double outside the
    // range is undefined in C++, so the reader has to refuse it first. The boundary is easy to
    // miss: the largest qint64 turned into a double rounds up to this very value, so a "not
    // greater than" comparison would let it through.
    for (const double outside : { 1e19, -1e19, 9'223'372'036'854'775'808.0 }) {
        EXPECT_THROW(
            NativeRecordingService::readStopReply(mapOf({ { "durationSeconds", outside } }), kNow), FormatError)
            << outside;
    }
    EXPECT_THROW(NativeRecordingService::readStopReply(mapOf({ { "durationSeconds", "60" } }), kNow), FormatError);
    EXPECT_THROW(NativeRecordingService::readStopReply(mapOf({ { "state", 1 } }), kNow), FormatError);
    // The counterpart of the checks above: a text path is accepted, and the absent start time is
    // no error.
    EXPECT_NO_THROW(NativeRecordingService::readStartReply(mapOf({ { "filePath", "/x" } }), kNow));
}

EncodableValue microphone(const char *id, const char *name)
{
    return mapOf({ { "id", id }, { "name", name } });
}

// The id is taken as any channel value, so that rows can also pass texts, doubles and 64-bit
// numbers, which the reader must tell apart.
EncodableValue application(EncodableValue id, const char *name)
{
    return mapOf({ { "id", std::move(id) }, { "name", name } });
}

// A bad item costs only itself: the rest of the list is kept, and the loss is counted under the
// list it came from. A microphone needs an id and a name that are both non-empty texts. An
// application needs a whole-number id above zero and a non-empty name.
TEST(InputSources, BadItemsAreDroppedAndCountedPerSite)
{
    const struct
    {
        const char *what;
        EncodableValue reply;
        QStringList microphones;
        // Ids need 64 bits, as 5'000'000'000 does not fit in 32. In that row 0, -3, the text "12",
        // the double 12.0 and the empty name are dropped, which makes five. Here 12.0 is refused
        // although its value is whole, while an input's process id accepts a double.
        QList<qint64> applications;
        bool system;
        // In the row of malformed microphones four items are lost: a bare text, a map without a
        // name, a number as id and an empty name.
        int droppedMicrophones;
        int droppedApplications;
    } cases[] = {
        { "null is an empty choice", EncodableValue(), {}, {}, false, 0, 0 },
        { "a microphone with an empty id is dropped",
            mapOf({ { "microphones", listOf({ microphone("", "빈 마이크"), microphone("m2", "USB 마이크") }) } }),
            { "m2" }, {}, false, 1, 0 },
        { "microphone items must be maps of texts",
            mapOf({ { "microphones",
                listOf({ "m1", mapOf({ { "id", "m1" } }), mapOf({ { "id", 1 }, { "name", "n" } }),
                    microphone("m3", "") }) } }),
            {}, {}, false, 4, 0 },
        { "application ids are whole numbers above zero",
            mapOf({ { "applications",
                        listOf({ application(0, "영"), application(-3, "음수"), application("12", "글자"),
                            application(12.0, "실수"), application(std::int64_t(5'000'000'000), "큰 번호"),
                            application(77, "") }) },
                { "supportsSystemAudio", true } }),
            {}, { 5'000'000'000 }, true, 0, 5 },
        { "only the boolean true supports system audio",
            mapOf({ { "microphones", listOf({ microphone("m1", "내장 마이크") }) },
                { "applications", listOf({ application(41, "강의 앱") }) }, { "supportsSystemAudio", "true" } }),
            { "m1" }, { 41 }, false, 0, 0 },
    };
    for (const auto &c : cases) {
        // A fresh ledger for each row, so that one row's drops do not add to the next row's
        // counts.
        ListParseLedger ledger;
        const DesktopRecordingSources sources = DesktopRecordingSources::fromReply(c.reply, ledger);
        QStringList microphoneIds;
        for (const DesktopMicrophoneSource &source : sources.microphones)
            microphoneIds.append(source.id);
        QList<qint64> applicationIds;
        for (const DesktopApplicationSource &source : sources.applications)
            applicationIds.append(source.id);
        EXPECT_EQ(microphoneIds, c.microphones) << c.what;
        EXPECT_EQ(applicationIds, c.applications) << c.what;
        EXPECT_EQ(sources.supportsSystemAudio, c.system) << c.what;
        EXPECT_EQ(ledger.droppedFor(ListParseSite::desktopMicrophones), c.droppedMicrophones) << c.what;
        EXPECT_EQ(ledger.droppedFor(ListParseSite::desktopApplications), c.droppedApplications) << c.what;
    }
}

// Sets a bad list apart from a bad item. An absent list is fine and a bad item is dropped, but a
// list key holding another kind of value refuses the whole reply, and so does a reply that is not
// a map.
TEST(InputSources, AListKeyHoldingSomethingElseFailsTheAnswer)
{
    for (const EncodableValue &reply :
        { mapOf({ { "microphones", "m1" } }), mapOf({ { "applications", EncodableMap {} } }),
            mapOf({ { "microphones", listOf({ microphone("", "") }) }, { "applications", 3 } }),
            EncodableValue(listOf({})) }) {
        ListParseLedger ledger;
        try {
            DesktopRecordingSources::fromReply(reply, ledger);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), u"녹음 입력 목록 형식이 잘못됐습니다.");
        }
        // The third reply is the telling one: its microphone would be dropped for its empty id,
        // but "applications" then fails the reply. The count must still be 0, so drops may show in
        // the ledger only once the whole reply has been read.
        EXPECT_EQ(ledger.droppedFor(ListParseSite::desktopMicrophones), 0) << "a refused answer counts nothing";
    }
}

// The message is picked from words inside the error code, and the codes here come in upper, lower
// and mixed case. Permission is tested before the input words, so "SOURCE_PERMISSION" is a
// permission error. A code that matches nothing shows the host's own message, and without one the
// general text is used.
TEST(DesktopRecordingError, MessagesByCode)
{
    const QString general
        = QStringLiteral("녹음을 시작하지 못했어요. 입력 장치와 녹음 권한을 확인하고 다시 시도해주세요.");
    const QString permission = QStringLiteral(
        "녹음 권한이 없어요. 시스템 설정에서 Tavoni의 마이크 또는 시스템 오디오 녹음 권한을 허용해주세요.");
    const QString input
        = QStringLiteral("선택한 녹음 입력을 사용할 수 없어요. 앱이나 마이크를 연결한 뒤 입력을 다시 선택해주세요.");
    const QString unsupported
        = QStringLiteral("이 컴퓨터에서는 선택한 녹음 방식을 지원하지 않아요. 다른 입력을 선택해주세요.");
    const QString file = QStringLiteral("녹음 파일을 저장하지 못했어요. 저장 공간과 파일 접근 권한을 확인해주세요.");
    // The default message differs from all the fixed texts. A row expecting a fixed text thus also
    // shows that a recognised code overrides the host's message, while "AUDIO_IO_ERROR_2" lets
    // that message through.
    const auto callError = [](const char *code, std::optional<QString> message = QStringLiteral("호스트 문구")) {
        // Makes the exception pointer without a throw and catch. It is the same type that
        // std::current_exception() gives inside a handler, which is how the client test calls
        // desktopRecordingError.
        return std::make_exception_ptr(RecorderCallError(QString::fromLatin1(code), std::move(message)));
    };
    const struct
    {
        const char *what;
        std::exception_ptr error;
        QString message;
    } cases[] = {
        { "the host's permission code", callError("AUDIO_PERMISSION_DENIED"), permission },
        { "any code mentioning denied", callError("access_denied"), permission },
        { "permission wins over source", callError("SOURCE_PERMISSION"), permission },
        { "the host's input code", callError("AUDIO_SOURCE_UNAVAILABLE"), input },
        { "a device code", callError("no_device"), input },
        { "a process code", callError("ProcessGone"), input },
        { "the host's unsupported code", callError("AUDIO_UNSUPPORTED"), unsupported },
        { "the host's file code", callError("AUDIO_IO_ERROR"), file },
        { "io only when the whole code matches", callError("AUDIO_IO_ERROR_2"), QStringLiteral("호스트 문구") },
        { "the queue-full code shows the host's text",
            callError("native_recording", QStringLiteral("녹음 요청이 너무 많습니다.")),
            QStringLiteral("녹음 요청이 너무 많습니다.") },
        { "no message", callError("native_recording", std::nullopt), general },
        { "an empty message", callError("native_recording", QString()), general },
        { "no recorder at all", std::make_exception_ptr(RecorderUnavailableError()), general },
        { "a reply the app cannot read", std::make_exception_ptr(FormatError(QStringLiteral("형식"))), general },
        { "some other failure", std::make_exception_ptr(std::runtime_error("x")), general },
        { "nothing", std::exception_ptr(), general },
    };
    // The last row passes a null exception pointer. Rethrowing a null one is undefined in C++, so
    // it must get the general text without being rethrown.
    for (const auto &c : cases)
        EXPECT_EQ(desktopRecordingError(c.error), c.message) << c.what;
}

} // namespace
} // namespace tavoni
