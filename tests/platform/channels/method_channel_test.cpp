/*
 * Runs method calls between the two ends of a messenger pair and checks what the caller gets back.
 * The fixture puts a channel of the same name on each end; a test installs a handler on one end,
 * invokes from the other and lets the event loop turn, since handlers run on a later turn. A
 * handler answers through its MethodResult, at once, later or from another thread, and a result
 * let go unanswered becomes an error. Some tests go below the channels to the messengers, to send
 * bytes of their own making.
 */
#include "platform/channels/method_channel.h"
#include "platform/channels/standard_message_codec.h"
#include "platform/log/log.h"
#include "tests/platform/channels/allocation_limit.h"
#include "tests/platform/channels/value_printer.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>

#include <memory>
#include <optional>
#include <thread>

namespace tavoni::channels {
namespace {

using test::await;
using test::drainEvents;

const QString kChannel = QStringLiteral("com.tavoni.test/recorder");

class MethodChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The sink captures this fixture, so TearDown has to remove it before the members are
        // destroyed.
        log::setSink([this](const QString &line) { logLines << line; });
    }
    void TearDown() override { log::setSink({}); }

    // The host serves, the app calls: the direction of every channel the app uses.
    void givenHostHandler(MethodChannel::Handler handler) { hostChannel.setMethodCallHandler(std::move(handler)); }

    // Sends from the app end and waits; the handler runs on a later turn of this same thread, so
    // the wait has to keep the event loop running.
    MethodReply call(const QString &method, EncodableValue arguments = {})
    {
        return await(appChannel.invoke(method, std::move(arguments)));
    }

    // Declared before the channels, which are built from its two ends; members are destroyed in
    // reverse order, so it normally outlives them. The unique_ptr lets a test take both ends away
    // early.
    std::unique_ptr<MessengerPair> pair = std::make_unique<MessengerPair>();
    MethodChannel hostChannel { pair->host(), kChannel };
    MethodChannel appChannel { pair->app(), kChannel };
    QStringList logLines;
};

TEST_F(MethodChannelTest, HandlerReceivesMethodAndArgumentsAndItsAnswerReachesTheCaller)
{
    MethodCall received;
    givenHostHandler([&](const MethodCall &call, MethodResult result) {
        received = call;
        result.success(EncodableMap { { "state", "recording" }, { "revision", std::int64_t(2) } });
    });

    const MethodReply reply = call(QStringLiteral("start"), EncodableMap { { "sessionId", "abc" } });

    EXPECT_EQ(received.method, QStringLiteral("start"));
    EXPECT_EQ(received.arguments.stringAt(u"sessionId"), QStringLiteral("abc"));
    ASSERT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.value().stringAt(u"state"), QStringLiteral("recording"));
    EXPECT_EQ(reply.value().intAt(u"revision"), 2);
}

TEST_F(MethodChannelTest, EachKindOfAnswerArrivesAsItWasGiven)
{
    // Each case pairs an answer given by the handler with the reply the caller should see; the
    // message is optional, so an error without one must arrive as nullopt and not as an empty
    // string.
    const struct
    {
        const char *name;
        std::function<void(const MethodResult &)> answer;
        MethodReply expected;
    } cases[] = {
        { "success", [](const MethodResult &r) { r.success(7); }, MethodReply::success(7) },
        { "error",
            [](const MethodResult &r) {
                r.error(QStringLiteral("AUDIO_IO_ERROR"), QStringLiteral("실패"), EncodableList { 1 });
            },
            MethodReply::failure({ "AUDIO_IO_ERROR", QStringLiteral("실패"), EncodableList { 1 } }) },
        { "error without message", [](const MethodResult &r) { r.error(QStringLiteral("native_recording")); },
            MethodReply::failure({ "native_recording", std::nullopt, {} }) },
        { "not implemented", [](const MethodResult &r) { r.notImplemented(); }, MethodReply::notImplemented() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        givenHostHandler([&](const MethodCall &, MethodResult result) { c.answer(result); });
        const MethodReply reply = call(QStringLiteral("m"));
        EXPECT_EQ(reply.kind(), c.expected.kind());
        // Value and error are read whatever the kind is, so the parts a reply does not use must
        // match those of the expected one as well.
        EXPECT_EQ(reply.value(), c.expected.value());
        EXPECT_EQ(reply.error().code, c.expected.error().code);
        EXPECT_EQ(reply.error().message, c.expected.error().message);
        EXPECT_EQ(reply.error().details, c.expected.error().details);
    }
}

TEST_F(MethodChannelTest, ChannelWithoutHandlerOnTheOtherEndIsNotImplemented)
{
    // A handler on the caller's own end serves the other end's calls, not its own.
    appChannel.setMethodCallHandler([](const MethodCall &, MethodResult result) { result.success(1); });
    EXPECT_TRUE(call(QStringLiteral("anything")).isNotImplemented());

    givenHostHandler([](const MethodCall &, MethodResult result) { result.success(1); });
    EXPECT_TRUE(call(QStringLiteral("anything")).isSuccess());

    givenHostHandler({});
    EXPECT_TRUE(call(QStringLiteral("anything")).isNotImplemented());
}

TEST_F(MethodChannelTest, PushesFromTheHostReachTheAppsHandler)
{
    QStringList pushed;
    appChannel.setMethodCallHandler([&](const MethodCall &call, MethodResult result) {
        pushed << call.arguments.stringAt(u"state");
        result.success();
    });

    // A push wants no answer: the task is dropped at once.
    hostChannel.invoke(QStringLiteral("onRecordingSnapshot"), EncodableMap { { "state", "recording" } });
    hostChannel.invoke(QStringLiteral("onRecordingSnapshot"), EncodableMap { { "state", "paused" } });
    // Handlers run on later turns, so the list is filled only once the loop runs; it then also
    // shows that pushes keep their order.
    drainEvents();

    EXPECT_EQ(pushed, (QStringList { QStringLiteral("recording"), QStringLiteral("paused") }));
}

TEST_F(MethodChannelTest, HandlerRunsOnALaterTurnAndMayAnswerLater)
{
    std::optional<MethodResult> held;
    // Copying the result out keeps the call open after the handler returns; otherwise it would be
    // answered with an error when the parameter is destroyed.
    givenHostHandler([&](const MethodCall &, MethodResult result) { held = result; });

    std::optional<MethodReply> reply;
    // A named closure: the coroutine refers to it after its first wait.
    const auto stop = [&]() -> QCoro::Task<> { reply = co_await appChannel.invoke(QStringLiteral("stop")); };
    // A QCoro task starts at once and runs to its first wait, so invoke has already been called
    // when this line ends.
    auto waiting = stop();
    EXPECT_FALSE(held) << "the handler never runs inside the caller's invoke";

    drainEvents();
    ASSERT_TRUE(held);
    EXPECT_FALSE(reply) << "the caller waits for the answer";

    held->success(QStringLiteral("done"));
    // The answer has been given, so letting the last copy go must not put a no-answer error in its
    // place.
    held.reset();
    drainEvents();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value(), EncodableValue("done"));
}

TEST_F(MethodChannelTest, SecondAnswerIsIgnoredAndLogged)
{
    givenHostHandler([](const MethodCall &, MethodResult result) {
        result.success(1);
        result.error(QStringLiteral("late"));
    });

    const MethodReply first = call(QStringLiteral("pause"));
    drainEvents();

    ASSERT_TRUE(first.isSuccess());
    EXPECT_EQ(first.value(), EncodableValue(1));
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines.front().startsWith(QStringLiteral("[channels] "))) << logLines.front().toStdString();
    EXPECT_TRUE(logLines.front().contains(QStringLiteral("pause")));

    // The ignored answer must not leak into the next call.
    givenHostHandler([](const MethodCall &, MethodResult result) { result.success(2); });
    EXPECT_EQ(call(QStringLiteral("pause")).value(), EncodableValue(2));
}

TEST_F(MethodChannelTest, ResultLetGoWithoutAnswerAnswersAnError)
{
    // The unnamed parameter is destroyed as the call ends, with no copy left, and that destruction
    // is what answers.
    givenHostHandler([](const MethodCall &, MethodResult) {});

    const MethodReply reply = call(QStringLiteral("getSnapshot"));

    ASSERT_TRUE(reply.isError());
    EXPECT_EQ(reply.error().code, QString::fromLatin1(errors::kNoAnswer));
    EXPECT_EQ(logLines.size(), 1);
}

TEST_F(MethodChannelTest, HandlerThatThrowsLeavesTheCallerAnErrorNotAHang)
{
    // Unwinding destroys the result just as a plain return does, so the caller gets the same error
    // code as for a handler that never answers.
    givenHostHandler([](const MethodCall &, MethodResult) { throw std::runtime_error("boom"); });

    const MethodReply reply = call(QStringLiteral("start"));

    ASSERT_TRUE(reply.isError());
    EXPECT_EQ(reply.error().code, QString::fromLatin1(errors::kNoAnswer));
}

TEST_F(MethodChannelTest, WorkerThreadAnswersArriveOnTheUiThread)
{
    QThread *const uiThread = QThread::currentThread();
    QThread *handledOn = nullptr;
    std::thread worker;
    givenHostHandler([&](const MethodCall &call, MethodResult result) {
        handledOn = QThread::currentThread();
        // Both are copied into the thread, because what the handler was given may be gone once it
        // returns.
        worker = std::thread([call, result] {
            if (call.method == QStringLiteral("drop"))
                return; // the last copy goes on the worker without an answer
            result.success(EncodableMap { { "amplitude", 120 } });
        });
    });

    QThread *resumedOn = nullptr;
    const auto callAndNoteThread = [&](QString method) -> QCoro::Task<MethodReply> {
        MethodReply reply = co_await appChannel.invoke(method);
        resumedOn = QThread::currentThread();
        co_return reply;
    };

    const MethodReply answered = await(callAndNoteThread(QStringLiteral("getAmplitude")));
    // The reply is here, so the handler has started the thread. It must be joined before the next
    // call, since assigning to a std::thread that is still joinable ends the program.
    worker.join();
    EXPECT_EQ(handledOn, uiThread);
    EXPECT_EQ(resumedOn, uiThread);
    EXPECT_EQ(answered.value().intAt(u"amplitude"), 120);

    resumedOn = nullptr;
    const MethodReply dropped = await(callAndNoteThread(QStringLiteral("drop")));
    worker.join();
    EXPECT_EQ(resumedOn, uiThread);
    EXPECT_EQ(dropped.error().code, QString::fromLatin1(errors::kNoAnswer));
}

TEST_F(MethodChannelTest, MalformedBytesGiveErrorRepliesEitherWay)
{
    bool handlerRan = false;
    givenHostHandler([&](const MethodCall &, MethodResult result) {
        handlerRan = true;
        result.success();
    });
    // Goes under the channel, straight through the messenger, with a tag the codec does not know.
    // The answer is therefore a raw envelope that the test decodes itself.
    const QByteArray garbledCall = await(pair->app().send(kChannel, QByteArray::fromHex("05")));
    EXPECT_FALSE(handlerRan);
    const MethodReply callReply = decodeReplyEnvelope(garbledCall);
    ASSERT_TRUE(callReply.isError());
    EXPECT_EQ(callReply.error().code, QString::fromLatin1(errors::kMalformedMessage));

    // Takes the method handler's place on the host end and sends a success envelope (00) whose
    // string (07) claims 5 bytes but has 2.
    pair->host().setMessageHandler(
        kChannel, [](const QByteArray &, BinaryReply reply) { reply.send(QByteArray::fromHex("00 07 05 6162")); });
    const MethodReply garbledReply = call(QStringLiteral("start"));
    ASSERT_TRUE(garbledReply.isError());
    EXPECT_EQ(garbledReply.error().code, QString::fromLatin1(errors::kMalformedMessage));
}

TEST_F(MethodChannelTest, MessagesTooLargeToHoldGiveErrorRepliesEitherWayAndNeverThrow)
{
    // Every allocation above this fails, as it would on a machine out of memory.
    constexpr std::size_t largest = 64 * 1024;
    QByteArray nestedClaims;
    for (int level = 0; level < kMaxNesting - 1; ++level)
        nestedClaims.append("\x0c\xfe\x00\xff", 4); // a list claiming 65280 elements
    // Filler that leaves 70000 bytes after the innermost claim of 65280, so no count is larger
    // than the bytes behind it; 5 is also a tag the decoder refuses.
    nestedClaims.append(70000, '\x05');
    // 4 * 65536 gives 262144 bytes, which need one allocation above the limit when decoded into a
    // byte list. Encoding happens here, before any limit is active.
    const QByteArray tooLarge = encodeMessage(std::vector<std::uint8_t>(4 * largest, 7));
    const struct
    {
        const char *name;
        QByteArray value;
    } cases[] = {
        { "claims of huge nested lists", nestedClaims },
        { "a value larger than memory allows", tooLarge },
    };
    bool handlerRan = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Neither value contains alignment padding, so its bytes stay valid behind a name or an
        // envelope byte.
        const QByteArray callBytes = encodeMessage(EncodableValue("start")) + c.value;
        const QByteArray replyBytes = QByteArray(1, '\0') + c.value;
        givenHostHandler([&](const MethodCall &, MethodResult result) {
            handlerRan = true;
            result.success();
        });
        QByteArray answer;
        {
            // The limit covers the exchange alone; building the input and checking the outcome
            // stay outside it and can allocate freely.
            const test::AllocationLimit limit(largest);
            if (!limit.inForce())
                GTEST_SKIP() << "operator new is replaced by a memory checker";
            answer = await(pair->app().send(kChannel, callBytes));
        }
        EXPECT_FALSE(handlerRan);
        EXPECT_EQ(decodeReplyEnvelope(answer).error().code, QString::fromLatin1(errors::kMalformedMessage));

        pair->host().setMessageHandler(
            kChannel, [replyBytes](const QByteArray &, BinaryReply reply) { reply.send(replyBytes); });
        std::optional<MethodReply> reply;
        {
            const test::AllocationLimit limit(largest);
            EXPECT_NO_THROW(reply = call(QStringLiteral("start")));
        }
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->error().code, QString::fromLatin1(errors::kMalformedMessage));
    }
}

TEST_F(MethodChannelTest, ValuesTheCodecCannotCarryFailWithoutCrossing)
{
    // One list plus kMaxNesting wrappers makes kMaxNesting + 1 levels, one more than the codec
    // accepts.
    EncodableValue tooDeep = EncodableList {};
    for (int i = 0; i < kMaxNesting; ++i)
        tooDeep = EncodableList { tooDeep };
    bool handlerRan = false;
    givenHostHandler([&](const MethodCall &call, MethodResult result) {
        handlerRan = true;
        result.success(tooDeep);
    });

    const MethodReply refusedCall = call(QStringLiteral("start"), tooDeep);
    EXPECT_FALSE(handlerRan);
    EXPECT_EQ(refusedCall.error().code, QString::fromLatin1(errors::kUnencodableValue));

    // This call carries the default arguments and crosses, so the handler runs and it is the
    // answer that cannot be encoded.
    const MethodReply refusedResult = call(QStringLiteral("start"));
    EXPECT_TRUE(handlerRan);
    EXPECT_EQ(refusedResult.error().code, QString::fromLatin1(errors::kUnencodableValue));
}

TEST_F(MethodChannelTest, CallsPendingWhenAnEndGoesAwayAreAnsweredChannelClosed)
{
    std::optional<MethodResult> held;
    givenHostHandler([&](const MethodCall &, MethodResult result) { held = result; });

    std::optional<MethodReply> pending;
    const auto stop = [&]() -> QCoro::Task<> { pending = co_await appChannel.invoke(QStringLiteral("stop")); };
    auto waiting = stop();
    drainEvents();
    ASSERT_TRUE(held);

    // Destroys both messengers while a call is open; from here the channels outlive the ends they
    // were built on.
    pair.reset();
    drainEvents();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->error().code, QString::fromLatin1(errors::kChannelClosed));

    held->success(1); // an answer after the end is gone is dropped quietly
    held.reset();
    drainEvents();
}

TEST(Messenger, EndWithoutAPeerAnswersChannelClosed)
{
    // Made outside a MessengerPair, so it has no other end; the call is still answered instead of
    // waiting forever.
    Messenger unlinked;
    const MethodChannel channel(unlinked, kChannel);
    EXPECT_EQ(await(channel.invoke(QStringLiteral("stop"))).error().code, QString::fromLatin1(errors::kChannelClosed));
}

} // namespace
} // namespace tavoni::channels
