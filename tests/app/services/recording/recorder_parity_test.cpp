// The fake recorder of the app's tests against the host's recorder on its scripted sound server: one table of
// calls runs against both, and every answer must have the same shape, keys and telling values. The fake is then
// known to speak the channel as the host does, so tests of the app that use it test against the host.

#include "host/recording/native_recording.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_channel.h"
#include "tests/app/services/recording/recorder_test_values.h"
#include "tests/doubles/manual_timers.h"
#include "tests/host/recording/scripted_input.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_recorder.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using channels::MethodReply;
using test::EncodableMap;
using test::EncodableValue;
using test::mapOf;

// `ids` sends it as both the session id and the asset id, and `capturePath` uses it as the folder
// name.
const QString kAsset = QStringLiteral("00000000000000000000000000000abc");
// The table also sends "user 7", with a space, as the bad form of an owner id.
const QString kOwner = QStringLiteral("user-7");

/// Texts whose values must agree; every other text (paths, times) only has to be text.
const QSet<QString> kTellingTexts { "state", "sessionId", "assetId", "ownerUserId", "kind", "microphone", "system",
    "application", "format", "root", "relativePath", "error", "interruptionReason", "id", "name" };

/// A value as the parity compares it: kinds everywhere, maps by their keys, and the values that tell what the
/// recorder meant. Integers of either width are one kind: the codec picks the width by size.
QString describe(const EncodableValue &value, const QString &key = {})
{
    // Recurses through lists and maps. `key` is the name a value has in its map and decides only
    // how a text is written.
    switch (value.type()) {
    case EncodableValue::Type::Null:
        return QStringLiteral("null");
    case EncodableValue::Type::Bool:
        return *value.getIf<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case EncodableValue::Type::Int32:
    case EncodableValue::Type::Int64:
        return QStringLiteral("int");
    // Kept apart from "int", so a fake that answers 0 where the host answers 0.0 fails the
    // comparison.
    case EncodableValue::Type::Double:
        return QStringLiteral("double");
    case EncodableValue::Type::String:
        // For example, "paused" under "state" is written with its quotes and must agree, while a
        // path under "filePath" becomes plain text.
        return kTellingTexts.contains(key) ? QLatin1Char('"') + *value.getIf<QString>() + QLatin1Char('"')
                                           : QStringLiteral("text");
    case EncodableValue::Type::List: {
        QStringList items;
        // Items get no key, so a bare text in a list is only "text". Maps inside a list still
        // compare by their own keys: an item with an "id" keeps its value.
        for (const EncodableValue &item : *value.getIf<channels::EncodableList>())
            items.append(describe(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case EncodableValue::Type::Map: {
        QStringList entries;
        for (const auto &[entryKey, item] : *value.getIf<EncodableMap>()) {
            // A key that gives no text is written as "?", so the entry still counts in the
            // comparison.
            const QString name = entryKey.toString().value_or(QStringLiteral("?"));
            entries.append(name + QStringLiteral(": ") + describe(item, name));
        }
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // The remaining types share one label, and their contents are not compared.
    default:
        return QStringLiteral("typed list");
    }
}

QString describe(const MethodReply &reply)
{
    // Code and message both count, so the fake must use the host's wording. A missing message is
    // written as "(none)" to differ from an empty one.
    if (reply.isError())
        return QStringLiteral("error ") + reply.error().code + QLatin1Char(' ')
            + reply.error().message.value_or(QStringLiteral("(none)"));
    if (reply.isNotImplemented())
        return QStringLiteral("not implemented");
    return describe(reply.value());
}

/// A recorder on the host end of its own messenger pair, with its own data root.
class Recorder
{
public:
    virtual ~Recorder() = default;

    MethodReply call(const QString &method, const EncodableValue &arguments)
    {
        // Waits for the reply, so the calls of the table never overlap and each one sees the state
        // the previous one left.
        return test::await(m_app.invoke(method, arguments));
    }
    /// Lets more than a second of recording pass.
    virtual void letTimePass() = 0;
    QString capturePath(const QString &assetId) const
    {
        // Built from this recorder's own root, so the same asset id gives a different path for the
        // host and for the fake.
        return m_root.path() + QStringLiteral("/audio_assets/") + assetId + QStringLiteral("/capture.aac");
    }
    QString root() const { return m_root.path(); }
    /// The states of the pushed snapshots, repeats of one state counted once.
    QStringList pushedStates() const
    {
        // Only neighbours are merged: recording, recording, paused, recording becomes recording,
        // paused, recording. A return to an earlier state stays visible.
        QStringList states;
        for (const EncodableValue &snapshot : pushed) {
            const QString state = snapshot.stringAt(u"state");
            if (states.isEmpty() || states.last() != state)
                states.append(state);
        }
        return states;
    }

    // Snapshots in the order they arrived, added by the handler set in the constructor.
    std::vector<EncodableValue> pushed;

protected:
    Recorder()
    {
        // Runs in the base constructor, so the variable names this root before a derived class
        // builds its recorder. It belongs to the whole process, so two recorders must not be alive
        // together.
        qputenv("TAVONI_DATA_DIR", m_root.path().toUtf8());
        m_app.setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method == u"onRecordingSnapshot")
                pushed.push_back(call.arguments);
            // Every incoming call is answered, including methods that are not kept, so the host
            // end is not left waiting for a reply.
            result.success();
        });
    }

    // Declared first and so destroyed last: the folder outlasts the channel and the messenger
    // pair. The pair in turn stands before `m_app`, which is built on it.
    QTemporaryDir m_root;
    channels::MessengerPair m_pair;
    channels::MethodChannel m_app { m_pair.app(), QString::fromLatin1(kNativeRecordingChannel) };
};

class HostRecorder final : public Recorder
{
public:
    HostRecorder()
    {
        RecorderEnvironment environment;
        // Only a pointer is handed over, so `m_backend` must outlive the recorder.
        environment.backend = &m_backend;
        m_recorder = std::make_unique<NativeRecording>(m_pair.host(), std::move(environment));
    }
    // Ends the recorder while the scripted backend and the base's messenger pair still exist.
    ~HostRecorder() override { m_recorder.reset(); }

    void letTimePass() override
    {
        // The condition never holds, so this runs for the full 1200 ms of real time.
        test::spinUntil([] { return false; }, 1200ms);
    }

private:
    testing::ScriptedBackend m_backend;
    std::unique_ptr<NativeRecording> m_recorder;
};

class FakeHostRecorder final : public Recorder
{
public:
    void letTimePass() override
    {
        // Moves the manual clock by the same 1200 ms without waiting, then delivers the events
        // this caused.
        m_time.advance(1200ms);
        test::drainEvents();
    }

private:
    // Stands before `m_recorder`, so manual time exists before the fake is built and until after
    // it is gone.
    async::ManualTime m_time;
    test::FakeRecorder m_recorder { m_pair.host() };
};

struct Call
{
    // Printed when the two answers differ, to name the row that failed.
    const char *what;
    /// Null: let time pass instead of calling.
    const char *method;
    // A function rather than a value, because file paths depend on the recorder under test. The
    // row that lets time pass leaves it empty, so it must not be called there.
    std::function<EncodableValue(const Recorder &)> arguments;
};

EncodableValue ids(const Recorder &recorder, const QString &owner = kOwner, const QString &asset = kAsset)
{
    return mapOf({ { "ownerUserId", owner }, { "sessionId", asset }, { "assetId", asset },
        { "filePath", recorder.capturePath(asset) } });
}

EncodableValue startWith(
    const Recorder &recorder, EncodableValue input, EncodableValue maxSeconds = 3600.9, const QString &owner = kOwner)
{
    // The map is copied within this statement, while the temporary that `ids` returned is still
    // alive.
    EncodableMap arguments = *ids(recorder, owner).getIf<EncodableMap>();
    // A null input leaves the key out altogether instead of sending a null, which is what the row
    // "start without an input" needs.
    if (!input.isNull())
        arguments[EncodableValue("input")] = std::move(input);
    // The default of 3600.9 travels as a double, while rows that pass 0 or 3600 send an integer,
    // so both number types reach the recorders.
    arguments[EncodableValue("maxDurationSeconds")] = std::move(maxSeconds);
    arguments[EncodableValue("notificationTitle")] = EncodableValue("강의 녹음 중");
    return arguments;
}

EncodableValue microphone()
{
    return mapOf({ { "kind", "microphone" }, { "includeMicrophone", false } });
}

EncodableValue session(const QString &id = kAsset)
{
    // An empty id is still sent as an empty text under its key; the key is not left out.
    return mapOf({ { "sessionId", id } });
}

EncodableValue query(const QString &owner, const QString &sessionId = {})
{
    // The null path separates a plain query from `ids`, which names the capture file and is used
    // to ask for a session restored from its folder.
    return mapOf({ { "ownerUserId", owner }, { "sessionId", sessionId }, { "filePath", nullptr } });
}

const std::vector<Call> &calls()
{
    // The order of the rows is the scenario. Nothing is recording until the row "start", and each
    // later answer depends on the pauses, resumes and stops before it. A row added before "stop"
    // also moves the index 23 that the test uses.
    static const std::vector<Call> table {
        { "no session yet", "getSnapshot", [](auto &) { return query(kOwner); } },
        { "no session yet, asked with a session id", "getSnapshot", [](auto &) { return query(kOwner, kAsset); } },
        { "the inputs", "getInputSources", [](auto &) { return EncodableValue(); } },
        { "the level without a session", "getAmplitude", [](auto &) { return EncodableValue(); } },
        { "pause without a session id", "pause", [](auto &) { return session(QString()); } },
        { "stop without a session id", "stop", [](auto &) { return session(QString()); } },
        { "start without an input", "start", [](auto &r) { return startWith(r, EncodableValue()); } },
        { "start of an unknown kind", "start",
            [](auto &r) {
                return startWith(r, mapOf({ { "kind", "cassette" } }));
            } },
        { "start without a length", "start", [](auto &r) { return startWith(r, microphone(), 0); } },
        { "start of a bad owner id", "start",
            [](auto &r) { return startWith(r, microphone(), 3600, QStringLiteral("user 7")); } },
        { "start", "start", [](auto &r) { return startWith(r, microphone()); } },
        { "start while recording", "start", [](auto &r) { return startWith(r, microphone()); } },
        { "the live session for its owner", "getSnapshot", [](auto &) { return query(kOwner); } },
        { "the live session without an owner", "getSnapshot", [](auto &) { return query(QString()); } },
        { "the live session under another id", "getSnapshot",
            [](auto &) { return query(kOwner, QStringLiteral("other")); } },
        { "pause", "pause", [](auto &) { return session(); } },
        { "pause again", "pause", [](auto &) { return session(); } },
        { "the level while paused", "getAmplitude", [](auto &) { return EncodableValue(); } },
        { "resume", "resume", [](auto &) { return session(); } },
        { "resume while recording", "resume", [](auto &) { return session(); } },
        { "time passes", nullptr, {} },
        { "an unknown method", "rewind", [](auto &) { return session(); } },
        { "stop of another session", "stop", [](auto &) { return session(QStringLiteral("other")); } },
        { "stop", "stop", [](auto &) { return session(); } },
        { "stop again", "stop", [](auto &) { return session(); } },
        { "the last session for its owner", "getSnapshot", [](auto &) { return query(kOwner); } },
        { "the last session for another owner", "getSnapshot", [](auto &) { return query(QStringLiteral("x")); } },
        { "pause after the stop", "pause", [](auto &) { return session(); } },
        { "the finished session restored from its folder", "getSnapshot", [](auto &r) { return ids(r); } },
        { "a session that never was restored", "getSnapshot",
            [](auto &r) { return ids(r, kOwner, QStringLiteral("00000000000000000000000000000def")); } },
    };
    return table;
}

/// Every answer of the table, described.
std::vector<QString> run(Recorder &recorder)
{
    std::vector<QString> answers;
    for (const Call &call : calls()) {
        // The waiting row adds an answer too, so answer i always belongs to row i of the table.
        if (!call.method) {
            recorder.letTimePass();
            answers.push_back(QStringLiteral("(time passed)"));
            continue;
        }
        // Error texts may name a path; where the data root lies differs between the two.
        answers.push_back(describe(recorder.call(QString::fromLatin1(call.method), call.arguments(recorder)))
                              .replace(recorder.root(), QStringLiteral("<root>")));
    }
    // Lets the last pushed snapshots arrive before the caller reads `pushed`.
    test::drainEvents();
    return answers;
}

TEST(RecorderParity, TheFakeAnswersEveryCallAsTheHostDoes)
{
    std::vector<QString> host;
    QStringList hostPushes;
    // The list of states ignores the other fields of a snapshot, so the last one is also compared
    // in full.
    QString hostLastPush;
    {
        // Each recorder lives in its own block: the host's is gone before the fake's constructor
        // points the data directory at a new root.
        HostRecorder recorder;
        host = run(recorder);
        hostPushes = recorder.pushedStates();
        // `back()` needs at least one snapshot; with none pushed, the text stays empty and the
        // comparison below still works.
        hostLastPush = recorder.pushed.empty() ? QString() : describe(recorder.pushed.back());
    }
    std::vector<QString> fake;
    QStringList fakePushes;
    QString fakeLastPush;
    {
        FakeHostRecorder recorder;
        fake = run(recorder);
        fakePushes = recorder.pushedStates();
        fakeLastPush = recorder.pushed.empty() ? QString() : describe(recorder.pushed.back());
    }
    // Both temporary roots are deleted by now, so the variable must not keep naming one for later
    // tests.
    qunsetenv("TAVONI_DATA_DIR");

    // The sizes are asserted first, because the loop indexes both lists by the row number of the
    // table.
    ASSERT_EQ(host.size(), calls().size());
    ASSERT_EQ(fake.size(), calls().size());
    for (std::size_t i = 0; i < calls().size(); ++i)
        EXPECT_EQ(fake[i].toStdString(), host[i].toStdString()) << calls()[i].what;
    // Compared without repeats, so the two may push a different number of snapshots in one state
    // but must go through the same states in the same order.
    EXPECT_EQ(fakePushes, hostPushes);
    EXPECT_EQ(fakeLastPush.toStdString(), hostLastPush.toStdString());

    // The table reaches what it is about: a recording that ran and was salvaged.
    EXPECT_EQ(hostPushes, (QStringList { "preparing", "recording", "paused", "recording", "completed" }));
    // Row 23, counted from zero, is "stop". Equal answers alone would also pass if both recorders
    // failed alike, so the host's answer is checked by itself.
    EXPECT_TRUE(host[23].contains(QStringLiteral("state: \"completed\""))) << host[23].toStdString();
    // Only the key can be checked here, since `describe` reduces its number to "int".
    EXPECT_TRUE(host[23].contains(QStringLiteral("leftOutBytes"))) << host[23].toStdString();
}

} // namespace
} // namespace tavoni
