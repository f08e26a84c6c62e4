// The chat store over the real local database: the cold load of one conversation of 5,000 rows (the first read
// after start, rows and record from disk), then that conversation's whole server history merged in pages of 100,
// as a history pull hands it over. Each figure is the median of a few runs on a fresh store.

#include "app/data/local_database.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/database_chat_disk.h"
#include "bench/median_ms.h"
#include "tests/doubles/memory_preferences.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace tavoni;

namespace {

constexpr int kRows = 5000;
constexpr int kPage = 100;
constexpr int kRuns = 5;
const QString kConversation = QStringLiteral("bench-conversation");
const QString kLecture = QStringLiteral("bench-lecture");

template<typename T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

/// Turns of the conversation as the device stored them, and the same turns as the server's history names them.
struct Turns
{
    StoredRows stored;
    QList<ChatMessage> server;
};

Turns turns()
{
    Turns made;
    const time::Instant start = time::Instant::fromSeconds(1'700'000'000);
    for (int i = 0; i < kRows; ++i) {
        const bool question = i % 2 == 0;
        const QString clientId = QStringLiteral("5d0c1a9e-0000-4000-8000-%1").arg(i / 2, 12, 10, QLatin1Char('0'));
        ChatMessage m;
        m.role = question ? QStringLiteral("user") : QStringLiteral("assistant");
        m.content = question
            ? QStringLiteral("세포막을 통한 능동 수송은 어떻게 일어나나요? %1").arg(i)
            : QStringLiteral("능동 수송은 ATP를 써서 농도 기울기를 거슬러 물질을 옮깁니다. ").repeated(8);
        m.createdAt = start + std::chrono::seconds(i);
        m.clientId = clientId;
        if (question) {
            m.delivery = ChatDelivery::Sent;
            m.attempt = 1;
        } else {
            m.generation = ChatGeneration::Done;
            m.sources
                = { ChatSource { .rank = 1, .lectureId = kLecture, .sectionTitle = "막 수송", .startSeconds = i } };
        }
        made.stored.append(makeStoredRow(kLecture, kConversation, m));
        ChatMessage server = m;
        server.id = QStringLiteral("msg_%1").arg(i + 1);
        server.delivery.reset();
        server.generation.reset();
        server.attempt = 0;
        if (!question)
            server.questionId = QStringLiteral("msg_%1").arg(i);
        made.server.append(server);
    }
    return made;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("TAVONI_DATA_DIR", dir.path().toUtf8());
    prefs::MemoryPreferences preferences;
    wait(LocalDatabase::initialize(preferences));
    const auto disk = std::make_shared<DatabaseChatDisk>();
    const Turns made = turns();
    wait(disk->putRows(made.stored, [] { return true; }));
    wait(disk->putRecord(ChatConvRecord { kConversation, kLecture, true }, [] { return true; }));

    std::unique_ptr<ChatStore> store;
    const auto freshStore = [&] { store = std::make_unique<ChatStore>(disk); };
    const double loadMs
        = bench::medianMs(kRuns, freshStore, [&] { return std::size_t(wait(store->read(kConversation)).size()); });

    QHash<QString, qint64> attempts;
    for (const StoredRowPtr &row : made.stored) {
        if (row->message.isQuestion())
            attempts.insert(*row->message.clientId, row->message.attempt);
    }
    const auto loadedStore = [&] {
        freshStore();
        wait(store->read(kConversation));
    };
    const double mergeMs = bench::medianMs(kRuns, loadedStore, [&] {
        std::size_t merged = 0;
        const int epoch = store->accountEpoch();
        for (int from = 0; from < kRows; from += kPage) {
            const QList<ChatMessage> page = made.server.mid(from, kPage);
            wait(store->applyServerRows(epoch, kConversation, kLecture, page, attempts, from + kPage));
            merged += page.size();
        }
        wait(store->flush());
        return merged;
    });

    std::printf("chat store, one conversation of %d rows: cold load %.1f ms; merge in pages of %d, written: %.1f ms\n",
        kRows, loadMs, kPage, mergeMs);
    store.reset();
    LocalDatabase::close();
    return 0;
}
