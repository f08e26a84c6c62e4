// One streamed answer of 20,000 tokens through the whole device side: the body cut at random bytes (inside
// characters, between CR and LF), the event-stream reader, the sender moving the turn along and the chat store over
// the real local database. Prints the time per token and, on the last line, the growth of peak memory. It also shows
// how far the stream's byte cap sits above the longest answer kept, when that answer comes in the smallest tokens.

#include "app/data/local_database.h"
#include "app/services/api/api_service.h"
#include "app/services/chat/chat_sender.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/database_chat_disk.h"
#include "platform/http/body_stream.h"
#include "platform/prefs/memory_preferences.h"

#include <QCoreApplication>
#include <QTemporaryDir>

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
    LocalDatabase::close();
    return 0;
}
