/*
 * Checks that the study services share the queue, gate, bridge and file cleanup they are handed
 * instead of keeping state of their own. StudyParts wires these parts up in memory and notes the
 * path of each request the queue sends. The tests act on one side, such as the queue or the
 * bridge, and read the effect on the other. The shared-folder test works on real folders and
 * expects its files to outlast both a clear and a retry.
 */
#include "app/startup/app_study_services.h"
#include "tests/doubles/manual_account_boundary.h"

#include "app/core/account_boundary.h"
#include "app/services/api/api_edit_request.h"
#include "app/services/library/account_file_cleanup.h"
#include "app/services/library/offline_edit_queue.h"
#include "app/services/library/study_check_queue_bridge.h"
#include "app/services/study/edit_write_gate.h"
#include "platform/http/request.h"
#include "tests/app/startup/shared_exports_folder.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");

// Reports itself online, so an edit that stays unsent cannot be put down to connectivity. The
// change callback is dropped, so no flush starts from a connectivity change.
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
    // The body runs before the members are destroyed, so the installed pointer is cleared while
    // boundary still exists.
    ~StudyParts() { setAccountBoundary(nullptr); }

    // Members are built in this order, and queue, bridge and study are handed the ones above them,
    // so moving a line can hand on a part that is not yet constructed.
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
    AccountFileCleanup accountFiles;
    AppStudyServices study { { bridge, gate, accountFiles } };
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
              // The captures belong to the lambda object, not to the coroutine frame, so the
              // future is copied into a local before the coroutine suspends.
              const async::Future<void> waiting = done;
              co_await waiting;
          });
    QCoro::Task<void> gated
        = parts.study.runInEditWriteGate(QStringLiteral("study-check:L1"), [&ran]() -> QCoro::Task<void> {
              ran = true;
              co_return;
          });
    // Gives the second task the chance to run too early; without this turn of the loop the check
    // below would prove little.
    test::drainEvents();
    EXPECT_FALSE(ran) << "waits for the queue's turn on the same key";
    release.setValue();
    test::await(std::move(gated));
    EXPECT_TRUE(ran);

    const qint64 before = parts.study.studyCheckToggleSequence();
    // The toggle goes in through the bridge and the sequence is read through the study services,
    // so both must use the same count. From 0 it would go to 1, and a snapshot asked for at 0 is
    // then refused as out of date.
    parts.bridge.localEdits().toggleStarted(lecture, 0);
    EXPECT_EQ(parts.study.studyCheckToggleSequence(), before + 1);
    EXPECT_FALSE(parts.study.allowsServerSnapshot(lecture, before, false, std::nullopt));
}

// The export folder in a temp folder of the test's own, when its base is not the user's own folder.
class AppStudySharedFilesTest : public ::testing::Test, public test::SharedExportsFolder
{
protected:
    StudyParts parts;
};

TEST_F(AppStudySharedFilesTest, ALinkedOrForeignBaseIsRefusedAndNothingOutsideIsDeleted)
{
    const struct
    {
        const char *name;
        // The ASSERTs inside leave just this lambda, so a failed setup is recorded but the loop
        // body goes on.
        std::function<void(const QString &base, const QString &outside)> given;
    } cases[] = {
        { "a link to another folder",
            [](const QString &base, const QString &outside) { ASSERT_TRUE(QFile::link(outside, base)); } },
        { "another user's folder",
            [](const QString &base, const QString &) {
                ASSERT_TRUE(QDir().mkpath(base));
                // Giving a folder to another user normally takes root rights; without them this
                // assertion fails the case.
                ASSERT_EQ(::chown(QFile::encodeName(base).constData(), 4242, 4242), 0);
                ASSERT_TRUE(QFile::setPermissions(
                    base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            } },
        { "a folder others may read",
            [](const QString &base, const QString &) {
                ASSERT_TRUE(QDir().mkpath(base));
                ASSERT_TRUE(QFile::setPermissions(base,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                        | QFileDevice::ExeOther));
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A link first, so the folder it leads to is not emptied through it.
        QFile::remove(base());
        QDir(base()).removeRecursively();
        put(outside() + QStringLiteral("/tavoni_export/kept.pdf"));
        c.given(base(), outside());
        // Written after the case has set up its base, because a folder already standing there
        // would make QFile::link fail.
        put(exports() + QStringLiteral("/kept.pdf"));
        test::await(parts.study.clearSharedFiles(QStringLiteral("u1")));
        test::await(parts.study.retryPendingSharedFiles());
        EXPECT_TRUE(QFileInfo::exists(outside() + QStringLiteral("/tavoni_export/kept.pdf")));
        EXPECT_TRUE(QFileInfo::exists(exports() + QStringLiteral("/kept.pdf")));
    }
}

} // namespace
} // namespace tavoni
