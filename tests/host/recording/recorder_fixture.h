#pragma once

// A recorder on the host end of a messenger pair, called from the app end as the app calls it, with every pushed
// snapshot kept. Shared by the tests on the scripted server and on a real sound server.

#include "host/recording/capture_folder.h"
#include "host/recording/native_recording.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_channel.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

namespace tavoni::testing {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodReply;

inline EncodableMap mapOf(std::initializer_list<std::pair<const char *, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto &[key, value] : entries)
        map[EncodableValue(key)] = value;
    return map;
}

class RecorderFixture : public ::testing::Test
{
protected:
    static constexpr const char *kOwner = "user-7";

    void SetUp() override
    {
        m_root = std::filesystem::path(m_dir.path().toStdString()) / "Documents";
        std::filesystem::create_directories(m_root);
        qputenv("TAVONI_DATA_DIR", QByteArray::fromStdString(m_root.string()));
        m_app.setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method == QLatin1String("onRecordingSnapshot"))
                pushed.push_back(call.arguments);
            result.success();
        });
    }
    void TearDown() override
    {
        // What the recorder pushed is most of the story of a failure.
        if (HasFailure()) {
            for (const EncodableValue &snapshot : pushed)
                std::cerr << "pushed: revision " << snapshot.intAt(u"revision").value_or(-1) << " "
                          << snapshot.stringAt(u"state").toStdString() << " durationMs "
                          << snapshot.intAt(u"durationMs").value_or(-1) << " "
                          << snapshot.stringAt(u"error").toStdString() << "\n";
        }
        recorder.reset();
        m_app.setMethodCallHandler({});
        qunsetenv("TAVONI_DATA_DIR");
    }

    void makeRecorder(AudioBackend &backend, RecorderEnvironment environment = {})
    {
        environment.backend = &backend;
        recorder = std::make_unique<NativeRecording>(m_pair.host(), std::move(environment));
    }

    MethodReply call(const QString &method, const EncodableValue &arguments = {})
    {
        return test::await(m_app.invoke(method, arguments));
    }
    /// The result of a call that must succeed.
    EncodableValue ok(const QString &method, const EncodableValue &arguments = {})
    {
        const MethodReply reply = call(method, arguments);
        EXPECT_TRUE(reply.isSuccess()) << method.toStdString() << ": " << reply.error().code.toStdString() << " "
                                       << reply.error().message.value_or(QString()).toStdString();
        return reply.value();
    }
    /// The message of a call that must fail with the recorder's own code.
    QString refusal(
        const QString &method, const EncodableValue &arguments, const char *code = "AUDIO_SOURCE_UNAVAILABLE")
    {
        const MethodReply reply = call(method, arguments);
        EXPECT_TRUE(reply.isError()) << method.toStdString();
        EXPECT_EQ(reply.error().code.toStdString(), code);
        return reply.error().message.value_or(QString());
    }

    static QString asset(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }
    std::filesystem::path capturePath(const QString &assetId) const
    {
        return m_root / "audio_assets" / assetId.toStdString() / "capture.aac";
    }
    EncodableMap idsOf(const QString &assetId, const QString &owner = QString::fromLatin1(kOwner)) const
    {
        return mapOf({ { "ownerUserId", owner }, { "sessionId", assetId }, { "assetId", assetId },
            { "filePath", QString::fromStdString(capturePath(assetId).string()) } });
    }
    EncodableMap startArguments(const QString &assetId, EncodableMap input, EncodableValue maxSeconds = 3600) const
    {
        EncodableMap arguments = idsOf(assetId);
        arguments[EncodableValue("input")] = EncodableValue(std::move(input));
        arguments[EncodableValue("maxDurationSeconds")] = std::move(maxSeconds);
        // Sent by the app and ignored here.
        arguments[EncodableValue("notificationTitle")] = EncodableValue("강의 녹음 중");
        return arguments;
    }
    static EncodableMap microphone() { return mapOf({ { "kind", "microphone" }, { "includeMicrophone", false } }); }
    EncodableValue session(const QString &assetId) const { return mapOf({ { "sessionId", assetId } }); }

    /// Runs the event loop until a snapshot in `state` was pushed; returns the last such one (null on time-out).
    EncodableValue awaitPushed(const QString &state, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto found = [&] {
            for (auto it = pushed.rbegin(); it != pushed.rend(); ++it)
                if (it->stringAt(u"state") == state)
                    return *it;
            return EncodableValue();
        };
        test::spinUntil([&] { return !found().isNull(); }, limit);
        return found();
    }

    QTemporaryDir m_dir;
    std::filesystem::path m_root;
    channels::MessengerPair m_pair;
    channels::MethodChannel m_app { m_pair.app(), QString::fromLatin1(kNativeRecordingChannel) };
    std::vector<EncodableValue> pushed;
    std::unique_ptr<NativeRecording> recorder;
};

} // namespace tavoni::testing
