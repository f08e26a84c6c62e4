// One streamed answer of 20,000 tokens through the whole device side: the body cut at random bytes (inside
// characters, between CR and LF), the event-stream reader, the sender moving the turn along and the chat store over
// the real local database. Prints the time per token and the growth of peak memory. It also shows how far the
// stream's byte cap sits above the longest answer kept, when that answer comes in the smallest tokens.
//
// Then the longest answer kept, 2 MiB in one-byte tokens, into a conversation that already holds 1,000 rows. The
// last line ends with the cost per token of the answer's last tenth over that of its first tenth: near 1 when a token
// costs the same however long the answer already is.

#include "app/data/local_database.h"
#include "app/services/api/api_service.h"
#include "app/services/chat/chat_sender.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/database_chat_disk.h"
#include "platform/http/body_stream.h"
#include "tests/doubles/memory_preferences.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

using namespace tavoni;

namespace {

constexpr int kTokens = 20'000;
const QString kConversation = QStringLiteral("bench-conversation");
const QString kLecture = QStringLiteral("bench-lecture");

template<typename T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

/// A line "Name:   1234 kB" of /proc/self/status, in bytes; -1 when missing.
qint64 statusBytes(const char *name)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(name) + ':';
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return -1;
}

/// The event-stream line of one token.
QByteArray tokenLine(const QString &token, const char *lineEnd)
{
    return "data: {\"token\":\"" + token.toUtf8() + "\"}" + lineEnd;
}

QByteArray body()
{
    QByteArray all = "event: accepted\r\ndata: {\"message_id\":\"msg_2\",\"question_id\":\"msg_1\",\"sources\":[]}\r\n";
    const char *const ends[] = { "\n", "\r\n", "\r" };
    for (int i = 0; i < kTokens; ++i) {
        all += tokenLine(QStringLiteral("한글%1 ").arg(i % 10), ends[i % 3]);
        if (i % 500 == 0)
            all += ": keep-alive\n";
    }
    return all + "data: {\"done\":true,\"finish_reason\":null,\"next_questions\":[\"다음\"]}\n";
}

/// `bytes` in pieces of 1 to 4,096 bytes, cut wherever the seeded chance falls.
QList<QByteArray> cut(const QByteArray &bytes)
{
    std::mt19937 chance(20'000);
    std::uniform_int_distribution<qsizetype> length(1, 4096);
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype take = std::min(length(chance), bytes.size() - at);
        pieces.append(bytes.mid(at, take));
        at += take;
    }
    return pieces;
}

/// The 2 MiB answer in one-byte tokens, in pieces of 4,096 bytes.
QList<QByteArray> oneByteTokenBody()
{
    QByteArray all = "data: {\"message_id\":\"msg_2002\",\"question_id\":\"msg_2001\",\"sources\":[]}\n";
    all.reserve(qsizetype(ChatSender::maxAnswerBytes) * 22);
    for (qsizetype i = 0; i < ChatSender::maxAnswerBytes; ++i)
        all += tokenLine(QString(QChar(u'a' + char16_t(i % 26))), "\n");
    all += "data: {\"done\":true,\"finish_reason\":null,\"next_questions\":[]}\n";
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < all.size(); at += 4096)
        pieces.append(all.mid(at, 4096));
    return pieces;
}

QCoro::Task<http::BodyStream> served(QList<QByteArray> pieces)
{
    http::BodyStream stream([] {});
    const http::BodyStreamWriter writer(stream);
    for (const QByteArray &piece : pieces)
        writer.push(piece);
    writer.finish();
    co_return stream;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("TAVONI_DATA_DIR", dir.path().toUtf8());
    prefs::MemoryPreferences preferences;
    wait(LocalDatabase::initialize(preferences));
    ChatStore store(std::make_shared<DatabaseChatDisk>());
    const QList<QByteArray> pieces = cut(body());

    std::ofstream("/proc/self/clear_refs") << "5";
    const qint64 baseBytes = statusBytes("VmRSS");
    ChatSender sender(
        store,
        [&pieces](
            LectureChatQuestion) { return ChatEventStream([&pieces](async::CancelToken) { return served(pieces); }); },
        [](UnifiedChatQuestion) { return ChatEventStream(); });
    ChatSendRequest request;
    request.clientId = QStringLiteral("5d0c1a9e-0000-4000-8000-000000000001");
    request.text = QStringLiteral("세포막 수송을 길게 설명해 줘");
    request.conversationId = kConversation;
    request.epoch = store.accountEpoch();
    request.lectureKey = kLecture;
    request.newChat = true;

    const auto start = std::chrono::steady_clock::now();
    const ChatSendResult result = wait(sender.send(request));
    wait(store.flush());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peakMegabytes = double(statusBytes("VmHWM") - baseBytes) / 1e6;
    const std::optional<ChatStore::Turn> turn = wait(store.turn(kConversation, request.clientId));
    if (!std::holds_alternative<ChatSendFinished>(result) || !turn || !turn->answer) {
        std::fprintf(stderr, "the answer did not finish\n");
        return 1;
    }

    const qint64 cap = ApiService(http::Client()).chatStreamBounds().maxBytes;
    const qint64 smallestTokenLine = tokenLine(QStringLiteral("a"), "\n").size();
    const qint64 koreanTokenLine = tokenLine(QStringLiteral("가"), "\n").size();
    std::printf("stream cap %.1f MiB; a %.0f MiB answer in one-letter tokens takes %.1f MiB of stream, in one-syllable "
                "tokens %.1f MiB\n",
        double(cap) / (1 << 20), double(ChatSender::maxAnswerBytes) / (1 << 20),
        double(ChatSender::maxAnswerBytes) * double(smallestTokenLine) / (1 << 20),
        double(ChatSender::maxAnswerBytes) / 3 * double(koreanTokenLine) / (1 << 20));
    std::printf("%d tokens in %lld pieces, %lld characters kept: %.2f us per token\n", kTokens,
        qlonglong(pieces.size()), qlonglong(turn->answer->content.size()), seconds * 1e6 / kTokens);
    std::printf("peak memory growth %.1f MB\n", peakMegabytes);

    // The long answer: a conversation of 1,000 rows first, then the stream, timed at each write of its text.
    const QString longConversation = QStringLiteral("bench-long-answer");
    const int epoch = store.accountEpoch();
    for (int i = 0; i < 500; ++i) {
        const QString clientId = QStringLiteral("earlier-%1").arg(i);
        wait(store.addTurn(clientId, QStringLiteral("앞선 질문"), longConversation,
            time::Instant::fromSeconds(1'600'000'000 + i), epoch, kLecture, std::nullopt));
        wait(store.updateTurn(epoch, longConversation, clientId,
            ChatStore::TurnChange {
                .question = [](const ChatMessage &q) { return q.copyWith({ .delivery = ChatDelivery::Sent }); },
                .answer = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
                    return a->copyWith({ .content = QStringLiteral("앞선 답"), .generation = ChatGeneration::Done });
                } }));
    }
    wait(store.flush());
    const QList<QByteArray> longPieces = oneByteTokenBody();
    ChatSender longSender(
        store,
        [&longPieces](LectureChatQuestion) {
            return ChatEventStream([&longPieces](async::CancelToken) { return served(longPieces); });
        },
        [](UnifiedChatQuestion) { return ChatEventStream(); });
    request.clientId = QStringLiteral("5d0c1a9e-0000-4000-8000-000000000002");
    request.conversationId = longConversation;
    request.epoch = epoch;
    request.newChat = false;
    // (seconds since the start, characters shown) at each write of the answer's text.
    std::vector<std::pair<double, qsizetype>> shown;
    QObject watcher;
    const auto longStart = std::chrono::steady_clock::now();
    QObject::connect(
        &store, &ChatStore::conversationChanged, &watcher, [&](const QString &id, const QList<ChatMessage> &rows) {
            if (id != longConversation || rows.isEmpty())
                return;
            const auto answer = std::find_if(rows.crbegin(), rows.crend(),
                [&](const ChatMessage &row) { return !row.isQuestion() && row.clientId == request.clientId; });
            if (answer == rows.crend())
                return;
            const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - longStart).count();
            if (shown.empty() || shown.back().second != answer->content.size())
                shown.emplace_back(at, answer->content.size());
        });
    const ChatSendResult longResult = wait(longSender.send(request));
    wait(store.flush());
    const double longSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - longStart).count();
    const std::optional<ChatStore::Turn> longTurn = wait(store.turn(longConversation, request.clientId));
    if (!std::holds_alternative<ChatSendFinished>(longResult) || !longTurn || !longTurn->answer
        || longTurn->answer->content.size() != ChatSender::maxAnswerBytes) {
        std::fprintf(stderr, "the long answer did not finish whole\n");
        return 1;
    }
    const qsizetype tenth = ChatSender::maxAnswerBytes / 10;
    // The first write at or past a count of characters, with its time.
    const auto reached = [&shown](qsizetype characters) {
        return *std::find_if(
            shown.cbegin(), shown.cend(), [characters](const auto &at) { return at.second >= characters; });
    };
    const auto firstTenthEnd = reached(tenth);
    const auto lastTenthStart = reached(ChatSender::maxAnswerBytes - tenth);
    const double firstPerToken = firstTenthEnd.first / double(firstTenthEnd.second);
    const double lastPerToken
        = (shown.back().first - lastTenthStart.first) / double(shown.back().second - lastTenthStart.second);
    std::printf("%lld one-byte tokens (a 2 MiB answer) after 1,000 rows in %.1f s, %zu text writes: %.2f us per "
                "token in the first tenth, %.2f us in the last; last tenth over first tenth %.2f\n",
        qlonglong(ChatSender::maxAnswerBytes), longSeconds, shown.size(), firstPerToken * 1e6, lastPerToken * 1e6,
        lastPerToken / firstPerToken);
    LocalDatabase::close();
    return 0;
}
