/*
 * Feeds a hand-made lecture list into the dashboard's providers and checks what they derive from
 * it: the shown cards, the folder and total counts, whether a lecture counts as completed, and the
 * results loaded on that answer. A list enters through show(), the container rebuilds whatever
 * depends on it, and the expectations read the providers back. Each test is one running story, so
 * a step relies on the view, search, order and cards left by the steps before it. The counter of
 * result loads is shared by the file and starts again at zero for each fixture test.
 */
#include "app/core/list_parse_ledger.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/current_lecture_id.h"
#include "app/providers/filtered_lectures_provider.h"
#include "app/providers/lecture_completed_provider.h"
#include "app/providers/lecture_list_filter.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/lecture_list_view.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/shell/force_update_gate.h"
#include "platform/async/spawn.h"
#include "platform/auth/auth_client.h"
#include "platform/state/container.h"
#include "platform/state/subscription.h"
#include "tests/app/providers/hand_lecture_list.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// A fixed start keeps creation times, and with them the expected order, the same on every run.
const time::Instant t0 = time::Instant::fromSeconds(1700000000);

// Minute alone places a card in time: 0 is created at t0 and 3 is 180 seconds later. Without a
// folder id the lecture belongs to no folder.
Lecture card(const char *id, const char *title, int minute, const char *status = "completed",
    std::optional<QString> folderId = std::nullopt)
{
    Lecture lecture;
    lecture.id = QString::fromUtf8(id);
    lecture.title = QString::fromUtf8(title);
    lecture.status = QString::fromUtf8(status);
    lecture.createdAt = t0 + std::chrono::minutes(minute);
    lecture.folderId = std::move(folderId);
    return lecture;
}

// Keeps the order of the cards, so one comparison checks both which lectures are shown and how
// they are sorted.
QStringList idsOf(const QList<Lecture> &cards)
{
    QStringList ids;
    for (const Lecture &lecture : cards)
        ids.append(lecture.id);
    return ids;
}

/// A result provider of the detail screen as the later screens build them: it loads through
/// `loadResultIfCompleted` and remembers what came.
class ResultProbe : public QObject
{
public:
    std::optional<QString> value;
};

// Counts loads that really ran and also goes into the loaded text, so "#2" in a value tells that
// it came from the second load and not from a kept one.
int loads = 0;

const state::Family<ResultProbe, QString> resultProbeProvider { QStringLiteral("resultProbe"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        auto *probe = new ResultProbe;
        const std::function<QCoro::Task<std::optional<QString>>()> load
            = [lectureId]() -> QCoro::Task<std::optional<QString>> {
            // Counted inside the load, so a read that is answered without calling it leaves the
            // number alone.
            ++loads;
            co_return QStringLiteral("%1의 노트 #%2").arg(lectureId).arg(loads);
        };
        QCoro::Task<std::optional<QString>> loading = loadResultIfCompleted<QString>(ref, probe, lectureId, load);
        // The probe and the task are passed as parameters because a coroutine keeps its parameters
        // in its own frame. Captures would stay in this local closure, which is gone once the
        // builder returns.
        const auto keep
            = [](QPointer<ResultProbe> probe, QCoro::Task<std::optional<QString>> loading) -> QCoro::Task<> {
            std::optional<QString> value = co_await std::move(loading);
            // The probe may be deleted while the load runs, for example when its provider is
            // rebuilt. The QPointer is then null and the late value is dropped.
            if (probe)
                probe->value = std::move(value);
        };
        // The builder does not wait for the load: the probe is returned at once and its value
        // stays empty until the task ends.
        async::spawn(keep(probe, std::move(loading)), QStringLiteral("[Test] "));
        return probe;
    } };

// The dashboard's providers over a hand-fed lecture list; a repository that never goes to the network stands
// beside it for its result writes.
class LectureListStateTest : public ::testing::Test
{
protected:
    // The counter outlives the fixture object, so loads of an earlier test would otherwise shift
    // the expected "#1".
    void SetUp() override { loads = 0; }

    // With failing set the tests pass an empty list, so cards still shown afterwards can only be
    // those of the last good list.
    void show(QList<Lecture> next, bool failing = false) { list.show(std::move(next), failing); }

    test::HandLectureList list;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
    ApiService api { ApiClient::make({ QUrl(QStringLiteral("http://127.0.0.1:9")), gate, clientSlot }) };
    ListParseLedger ledger;
    state::Overrides overrides;
    // The folder counts learn from the folder list which folder is the default one.
    LectureRepository folderMoves { api, ledger };
    FolderRepository folders { api, ledger, folderMoves };
    // Declared last and therefore destroyed first, because its overrides refer to the members
    // above. The lecture repository is created for the container, while the folder repository is
    // only borrowed and stays owned by the fixture.
    state::Container container { std::move(
        list.addTo(overrides)
            .with(lectureRepositoryProvider, [this](state::Ref &) { return new LectureRepository(api, ledger); })
            .with(folderRepositoryProvider,
                [this](state::Ref &) { return state::Service<FolderRepository>::borrowing(&folders); })) };
};

TEST_F(LectureListStateTest, theDashboardListFollowsTheListTheViewTheSearchAndTheOrderAndSurvivesAFailedCompose)
{
    // These handles are held to the end of the test so that the providers stay alive between
    // steps; the pointer read below is used after every change.
    const auto shown = container.listen(filteredLecturesProvider);
    const auto inFolder = container.listen(folderLectureCountProvider, QStringLiteral("F"));
    const auto everything = container.listen(allLectureCountProvider);
    auto *filtered = container.read(filteredLecturesProvider);
    // Newest first is the starting order, so minutes 3, 2, 1, 0 give pending:J1, C, B, A. The card
    // still uploading is counted like the others, which makes the total 4.
    show({ card("A", "세포 주기", 0, "completed", QStringLiteral("F")), card("B", "AI 강의", 1),
        card("C", "ai강의 노트", 2), card("pending:J1", "녹음", 3, "uploading") });
    EXPECT_EQ(idsOf(filtered->lectures()), QStringList({ "pending:J1", "C", "B", "A" }));
    EXPECT_EQ(container.read(folderLectureCountProvider, QStringLiteral("F"))->count(), 1);
    EXPECT_EQ(container.read(allLectureCountProvider)->count(), 4);

    // Leading spaces, letter case and inner spaces do not matter: "  AI 강의" finds B as well as C,
    // whose title is lower case and has no space.
    container.read(lectureSearchProvider)->set(QStringLiteral("  AI 강의"));
    EXPECT_EQ(idsOf(filtered->lectures()), QStringList({ "C", "B" }));
    container.read(lectureSortProvider)->set(LectureSort::oldest);
    EXPECT_EQ(idsOf(filtered->lectures()), QStringList({ "B", "C" }));
    EXPECT_EQ(container.read(allLectureCountProvider)->count(), 4) << "the counts ignore the search";

    // Only A lies in folder F and its title does not match the search, so seeing it proves both
    // that the view filters and that the search was emptied.
    container.read(sidebarViewProvider)->set(QStringLiteral("F"));
    EXPECT_EQ(idsOf(filtered->lectures()), QStringList({ "A" })) << "a new view empties the search";
    container.read(sidebarViewProvider)->set(SidebarView::trash);
    EXPECT_TRUE(filtered->lectures().isEmpty());
    // Back to all lectures before the failure, so that the 4 kept cards can be told from an empty
    // view.
    container.read(sidebarViewProvider)->set(SidebarView::all);

    show({}, true);
    EXPECT_EQ(filtered->error(), QStringLiteral("목록을 읽지 못함"));
    EXPECT_EQ(filtered->count(), 4) << "a failed compose keeps the last cards";
    // The order chosen earlier still holds after the view changes and the failure: oldest first
    // puts A at minute 0 before D at minute 4. A good list also clears the error.
    show({ card("A", "세포 주기", 0, "completed", QStringLiteral("F")),
        card("D", "새 강의", 4, "completed", QStringLiteral("F")) });
    EXPECT_EQ(filtered->error(), QString());
    EXPECT_EQ(idsOf(filtered->lectures()), QStringList({ "A", "D" }));
    EXPECT_EQ(container.read(folderLectureCountProvider, QStringLiteral("F"))->count(), 2);
}

TEST_F(LectureListStateTest, aResultLoadsOnlyOnceTheListShowsItsLectureCompletedAndAgainWhenItIsRewritten)
{
    // Read as a screen does after every change: a rebuilt provider loads on that read.
    const auto shownNotes = [this] { return container.read(resultProbeProvider, QStringLiteral("L1"))->value; };
    // Shown before the probe is first built, so its first answer is already "not completed" and no
    // load starts.
    show({ card("L1", "세포 주기", 0, "processing") });
    const auto probe = container.listen(resultProbeProvider, QStringLiteral("L1"));
    EXPECT_EQ(shownNotes(), std::nullopt);
    EXPECT_EQ(loads, 0);

    show({ card("L1", "세포 주기", 0, "completed") });
    EXPECT_EQ(shownNotes(), QStringLiteral("L1의 노트 #1"));

    show({}, true);
    EXPECT_TRUE(container.read(lectureCompletedProvider, QStringLiteral("L1"))->completed())
        << "a failed reload keeps the last list";
    // Only the title changes here and the lecture stays completed, so the provider has no new
    // answer to react to.
    show({ card("L1", "세포 주기 (수정)", 0, "completed") });
    Q_EMIT container.read(lectureRepositoryProvider)->resultWrites(QStringLiteral("L2"));
    EXPECT_EQ(shownNotes(), QStringLiteral("L1의 노트 #1"))
        << "neither another lecture's write nor a change that keeps the answer reloads";

    // A write for the lecture itself makes its result stale although its status did not change, so
    // the next read loads a second time.
    Q_EMIT container.read(lectureRepositoryProvider)->resultWrites(QStringLiteral("L1"));
    EXPECT_EQ(shownNotes(), QStringLiteral("L1의 노트 #2"));

    // Leaving the completed state empties the value without another load, hence the counter stays
    // at 2.
    show({ card("L1", "세포 주기", 0, "failed") });
    EXPECT_EQ(shownNotes(), std::nullopt);
    EXPECT_EQ(loads, 2);
}

// The second read goes through the container again, which shows that the id is kept there and that
// the later of two calls wins.
TEST(CurrentLectureId, startsEmptyAndHoldsWhatTheDashboardOpenedLast)
{
    state::Container container;
    CurrentLectureIdNotifier *current = container.read(currentLectureIdProvider);
    EXPECT_EQ(current->lectureId(), QString());
    current->set(QStringLiteral("L1"));
    current->set(QStringLiteral("L2"));
    EXPECT_EQ(container.read(currentLectureIdProvider)->lectureId(), QStringLiteral("L2"));
}

} // namespace
} // namespace tavoni
