#include "app/startup/app_study_services.h"

#include "app/core/account_boundary.h"
#include "app/services/api/api_edit_request.h"
#include "app/services/library/offline_edit_queue.h"
#include "app/services/library/study_check_queue_bridge.h"
#include "app/services/study/edit_write_gate.h"
#include "platform/http/request.h"
#include "platform/prefs/memory_preferences.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");

class OnlineQueueLinks final : public QueueConnectivity
{
public:
    bool isOffline() override { return false; }
    void watchChanges(std::function<void()>) override { }
};

/// The study services over a bridge and a queue in memory, whose sends the test counts and answers.
struct StudyParts
{
    StudyParts()
    {
        boundary.setAccountId(QStringLiteral("u1"));
        setAccountBoundary(&boundary);
    }
    ~StudyParts() { setAccountBoundary(nullptr); }

    ManualAccountBoundary boundary;
    prefs::MemoryPreferences preferences;
    EditWriteGate gate;
    OnlineQueueLinks links;
    QStringList sent;
    OfflineEditQueue queue { { preferences, gate, links, [this](http::Request request) -> QCoro::Task<QVariant> {
                                  sent.append(request.url.path());
                                  co_return QVariantMap { { "checked_indices", QVariantList { 0 } },
                                      { "updated_at", "2026-03-01T00:00:00.000Z" } };
                              } } };
    StudyCheckQueueBridge bridge { { queue, gate, {}, {} } };
    AppStudyServices study { { bridge, gate } };
};

TEST(AppStudyServicesTest, TheQueueSendsStudyChecksOnlyWhileTheBridgeIsInstalled)
{
    StudyParts parts;
    const auto enqueue = [&] {
        test::await(parts.queue.enqueueRequest(studyCheckPutRequest(lecture, { 0 }, std::nullopt, QStringLiteral("f")),
            parts.queue.clearGeneration(), QStringLiteral("u1"), studyCheckQueueMergeKey(lecture)));
    };
    enqueue();
    test::await(parts.queue.flushIfOnline());
    EXPECT_TRUE(parts.sent.isEmpty()) << "held back without acknowledgers";

    parts.study.installStudyCheckQueueBridge();
    test::await(parts.queue.flushIfOnline());
    EXPECT_EQ(parts.sent, QStringList { studyCheckPath(lecture) });
    EXPECT_TRUE(test::await(parts.queue.pendingEdits()).isEmpty());

    parts.study.uninstallStudyCheckQueueBridge();
    enqueue();
    test::await(parts.queue.flushIfOnline());
    EXPECT_EQ(parts.sent.size(), 1) << "held back again after the boundary";
}

TEST(AppStudyServicesTest, TheGateIsTheQueuesAndTheTicksAreTheBridges)
{
    StudyParts parts;
    bool ran = false;
    async::Promise<void> release;
    QCoro::Task<void> holding
        = parts.gate.run<void>(QStringLiteral("study-check:L1"), [done = release.future()]() -> QCoro::Task<void> {
              const async::Future<void> waiting = done;
              co_await waiting;
          });
    QCoro::Task<void> gated
        = parts.study.runInEditWriteGate(QStringLiteral("study-check:L1"), [&ran]() -> QCoro::Task<void> {
              ran = true;
              co_return;
          });
    test::drainEvents();
    EXPECT_FALSE(ran) << "waits for the queue's turn on the same key";
    release.setValue();
    test::await(std::move(gated));
    EXPECT_TRUE(ran);

    const qint64 before = parts.study.studyCheckToggleSequence();
    parts.bridge.localEdits().toggleStarted(lecture, 0);
    EXPECT_EQ(parts.study.studyCheckToggleSequence(), before + 1);
    EXPECT_FALSE(parts.study.allowsServerSnapshot(lecture, before, false, std::nullopt));
}

} // namespace
} // namespace tavoni
