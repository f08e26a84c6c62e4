/*
 * Drives the move, delete and rename actions of a lecture selection from the press to the last
 * snack bar, and judges each by what it leaves behind: questions asked, requests recorded, server
 * state, bars shown and whether the selection ended. The fixture rebuilds its whole world in
 * startFresh(), so a table row must call that first and only then set the selection, server faults
 * and scripted answers, because each of these lives in an object that startFresh() replaces or
 * clears. scope() hands the flows closures over the fixture's own fields, which is how a test sees
 * the selection change. Work that outlives a press, such as the sync after a move, is waited for
 * by spinning the event loop.
 */
#include "app/views/dashboard/selection/selection_flows.h"

#include "app/core/list_parse_ledger.h"
#include "app/data/local_database.h"
#include "app/services/library/lecture_repository.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/dashboard/selection/lecture_rename_flow.h"
#include "app/views/root/logout_flow.h"
#include "platform/log/log.h"
#include "platform/state/overrides.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/app/views/root/signed_in_as.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_neighbours.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tavoni {
namespace {

using test::SignedInAs;

using fakebackend::Fault;
using fakebackend::FaultScenario;
using test::AskedDialog;
using test::await;
using Kind = AskedDialog::Kind;
using Bar = SnackBarHost::Kind;

// Route patterns, with the lecture's id as a placeholder, serve to aim a fault at a kind of
// request. The recorder holds concrete paths instead, so expectations spell them out, as in
// "/api/v1/tasks/done/folder".
constexpr char folderRoute[] = "/api/v1/tasks/:taskId/folder";
constexpr char taskRoute[] = "/api/v1/tasks/:taskId";
constexpr char lectureRoute[] = "/api/v1/lectures/:lectureId";
constexpr char createdAt[] = "2026-03-02T09:00:00Z";

/// One snack bar as the user saw it.
struct Shown
{
    Bar kind;
    QString message;

    // Both the colour and the exact wording must match, and comparing two lists also checks how
    // many bars appeared and in which order.
    friend bool operator==(const Shown &, const Shown &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shown.
// Without it a failed comparison would print raw bytes instead of the bar's text.
void PrintTo(const Shown &shown, std::ostream *out)
{
    *out << (shown.kind == Bar::Error ? "red " : "green ") << '"' << shown.message.toStdString() << '"';
}

Shown red(const char *message)
{
    return { Bar::Error, QString::fromUtf8(message) };
}

Shown green(const char *message)
{
    return { Bar::Success, QString::fromUtf8(message) };
}

QStringList ids(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list.append(QString::fromUtf8(name));
    return list;
}

QJsonObject bodyOf(const fakebackend::RecordedRequest &request)
{
    // A body that is not a JSON object yields an empty object, whose missing fields read as empty
    // strings. A malformed request therefore fails the caller's comparison with "f1" instead of
    // crashing the test.
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// Lets one table run the same scenario over several flows; press() turns the value into the call.
enum class Action { move, remove, rename };

const char *nameOf(Action action)
{
    switch (action) {
    case Action::move:
        return "move";
    case Action::remove:
        return "delete";
    case Action::rename:
        return "rename";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new action here.
    return "?";
}

// The selection's flows on a dashboard whose questions are answered from a script, over the real lecture repository
// and local database in a fresh data root, against the fake library on 127.0.0.1 signed in as the demo account. The
// upload side is a recorder; the list on screen is set by hand. The account holds the finished lectures "done"
// ("세포 주기"), "second", "third" and "failed", the PDF "book" and the lecture "busy" still being worked on, and the
// folder "f1"; the list shows them with the local recording "pending:J1". Messages land on the run's snack bars.
class SelectionFlowsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The sink captures this fixture, so TearDown() has to take it away again before the
        // fixture is destroyed. The data directory below is likewise set before startFresh()
        // initializes the database.
        log::setSink([this](const QString &line) { logLines.append(line); });
        qputenv("TAVONI_DATA_DIR", dir.filePath(QStringLiteral("documents")).toUtf8());
        startFresh();
    }

    void TearDown() override
    {
        // Everything that could still log or use the data directory is torn down first; the
        // variable and the sink go afterwards.
        stop();
        qunsetenv("TAVONI_DATA_DIR");
        log::setSink({});
    }

    // A new account, device, screen and run: each row of a table gets its own.
    void startFresh()
    {
        // Clears the previous row's world. On the first call there is nothing to clear, which
        // stop() tolerates because it checks the run and resetting an empty pointer does nothing.
        stop();
        LocalDatabase::replaceForTests();
        await(LocalDatabase::initialize(preferences));
        server = std::make_unique<test::SignedInLibrary>();
        server->library.addFolder(server->user, { "f1", "생물학", false, 1, createdAt });
        QList<Lecture> cards;
        // Enters one lecture twice, as a task on the server and as a card for the screen, so both
        // sides agree on id, title, status and source type. "pending:J1" is appended to the cards
        // alone further down, which makes it a lecture the server has no record of.
        const auto given = [&](const char *id, const char *title, const char *status, const char *sourceType) {
            fakebackend::FakeTask task;
            task.id = id;
            task.title = title;
            task.status = status;
            task.createdAt = createdAt;
            task.sourceType = sourceType;
            server->library.addTask(server->user, task);
            cards.append(card(id, title, status, LectureCardOrigin::server, sourceType));
        };
        given("done", "세포 주기", "completed", "upload");
        given("second", "유전", "completed", "upload");
        given("third", "진화", "completed", "upload");
        given("failed", "실패한 강의", "failed", "upload");
        given("book", "해부학 교재", "completed", "pdf");
        given("busy", "정리 중인 강의", "processing", "upload");
        cards.append(card("pending:J1", "녹음", "uploading", LectureCardOrigin::local, "upload"));

        neighbours = std::make_unique<test::RecordingNeighbours>();
        list = std::make_unique<test::HandLectureList>();
        session = std::make_unique<SignedInAs>(QString::fromStdString(server->user));
        state::Overrides overrides;
        neighbours->addTo(overrides);
        // The repository is built over this row's server and the fixture's ledger. The session is
        // only borrowed by the container: the fixture keeps ownership, so it must outlive the run.
        list->addTo(overrides)
            .with(
                lectureRepositoryProvider, [this](state::Ref &) { return new LectureRepository(*server->api, ledger); })
            .with(sessionExitProvider,
                [this](state::Ref &) { return state::Service<SessionExit>::borrowing(session.get()); });
        run = std::make_unique<test::ServedContainer>(std::move(overrides));
        // Reading the provider brings the list to life before any cards are pushed into it. The
        // spin below then waits until those cards have arrived as a value, so that no flow starts
        // against a list that is still loading.
        run->container.read(lectureListProvider);
        list->show(cards);
        ASSERT_TRUE(test::spinUntil([this] { return run->container.read(lectureListProvider)->hasValue(); }));
        lecturesOnScreen = cards;

        // Stands for the dashboard being open. The screen owns it, so it goes with the run unless
        // a test deletes it earlier to play a closing dashboard; the QPointer turns null in either
        // case.
        lifetime = new QObject(run->screen);
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        flows = std::make_unique<SelectionFlows>(&run->container);
        selected.clear();
        selectionEnds = 0;
        shown.clear();
        // The host also signals when a bar goes away, so only visible states are recorded. With
        // the screen as context object the connection ends with the run.
        QObject::connect(host(), &SnackBarHost::barChanged, run->screen, [this] {
            if (host()->visible())
                shown.append({ host()->kind(), host()->message() });
        });
        // Setup may itself cause requests and log lines. Dropping them last lets the tests count
        // from zero, for instance one PUT for one move.
        server->backend.clearLog();
        logLines.clear();
    }

    void stop()
    {
        // The host is reached through the run's container, so a bar still showing has to be hidden
        // before the run is reset.
        if (run)
            host()->hideCurrent();
        // Users go before what they use: the flows hold a pointer to the run's container, the
        // dialogs were built on its screen, and the container borrows the session and reads the
        // list, the recorder and the server's API through its overrides. Resetting the server
        // before the run would leave the repository with a dangling reference.
        flows.reset();
        dialogs.reset();
        run.reset();
        session.reset();
        list.reset();
        neighbours.reset();
        server.reset();
        LocalDatabase::replaceForTests();
    }

    static Lecture card(
        const char *id, const char *title, const char *status, LectureCardOrigin origin, const char *sourceType)
    {
        Lecture lecture;
        lecture.id = QString::fromUtf8(id);
        lecture.title = QString::fromUtf8(title);
        lecture.status = QString::fromUtf8(status);
        lecture.origin = origin;
        lecture.sourceType = QString::fromUtf8(sourceType);
        return lecture;
    }

    SnackBarHost *host() { return run->container.read(snackBarHostProvider); }

    // The dashboard as the flows see it: the selection in the order of selecting, and the selected cards in the
    // order of the list.
    DashboardScope scope()
    {
        // The closures read the fixture's fields when called, not when the scope is made, so a
        // flow that asks again after a question sees the selection as it is then. They capture the
        // fixture itself, which outlives each press.
        DashboardScope scope;
        scope.lifetime = lifetime;
        scope.selectedIds = [this] { return selected; };
        scope.selectedLectures = [this] {
            QList<Lecture> chosen;
            // Walking the cards instead of the ids gives list order and drops ids that have no
            // card. With "third" and "done" selected this returns done, third, while selectedIds
            // still says third, done; an id such as "gone" appears only in selectedIds.
            for (const Lecture &lecture : lecturesOnScreen) {
                if (selected.contains(lecture.id))
                    chosen.append(lecture);
            }
            return chosen;
        };
        scope.endSelection = [this] {
            // Counts as well as clears, so a test can tell a selection ended twice from one ended
            // once.
            ++selectionEnds;
            selected.clear();
        };
        scope.dialogs = dialogs.get();
        return scope;
    }

    QCoro::Task<void> press(Action action, DashboardScope on)
    {
        switch (action) {
        case Action::move:
            return flows->moveSelection(std::move(on));
        case Action::remove:
            return flows->deleteSelection(std::move(on));
        case Action::rename:
            return flows->renameSelection(std::move(on));
        }
        // Satisfies the path past the switch; an unknown value fails loudly instead of returning a
        // task that did nothing.
        throw std::logic_error("unknown action");
    }

    /// The paths the flows sent with `method`, in order.
    std::vector<std::string> sentPaths(const std::string &method) const
    {
        std::vector<std::string> paths;
        for (const fakebackend::RecordedRequest &request : server->backend.requests()) {
            if (request.method == method)
                paths.push_back(request.path);
        }
        return paths;
    }

    /// What the server holds of a lecture now.
    fakebackend::FakeTask onServer(const char *id) const
    {
        // A lecture the server does not know comes back as a default task, so the comparison in
        // the test fails instead of an empty optional being dereferenced.
        return server->library.task(server->user, id).value_or(fakebackend::FakeTask {});
    }

    /// The forced sync that follows a move runs detached; it is over once it has woken the uploads.
    bool listRefreshed() const
    {
        return neighbours->journal.entries.contains(
            QStringLiteral("Upload.wake(%1)").arg(QString::fromStdString(server->user)));
    }

    // Declared first and so destroyed last: the directory outlasts the other members. It, the
    // preferences and the ledger are shared by all rows of a table, whereas the pointers below are
    // rebuilt for each.
    QTemporaryDir dir;
    prefs::MemoryPreferences preferences;
    ListParseLedger ledger;
    std::unique_ptr<test::SignedInLibrary> server;
    std::unique_ptr<test::RecordingNeighbours> neighbours;
    std::unique_ptr<test::HandLectureList> list;
    std::unique_ptr<SignedInAs> session;
    std::unique_ptr<test::ServedContainer> run;
    QList<Lecture> lecturesOnScreen;
    QPointer<QObject> lifetime;
    std::unique_ptr<test::ScriptedScreenDialogs> dialogs;
    std::unique_ptr<SelectionFlows> flows;
    QStringList selected;
    int selectionEnds = 0;
    QList<Shown> shown;
    QStringList logLines;
};

// The order expected here is the order of selecting. In the first row the list would give done,
// second, third, but the PUTs must go out as third, done, second. The second of them is "done", so
// a refusal of request 2 leaves third and second in the folder and the bar reports two moved and
// one failed. The refusal does not stop the third request.
TEST_F(SelectionFlowsTest, aMoveSendsTheServerLecturesOneByOneInSelectionOrderAndCountsWhatTheServerRefused)
{
    const struct
    {
        const char *name;
        QStringList selected;
        // No value means that no answer is scripted, which the sheet treats as being dismissed.
        std::optional<QString> folder;
        /// The request number of the move the server refuses; 0: none.
        int refused;
        std::vector<std::string> sent;
        // Compared by membership, so the order of the ids carries no meaning here, unlike in the
        // list of sent paths.
        QStringList inFolder;
        QList<Shown> message;
    } cases[] = {
        { "three, the second refused", ids({ "third", "done", "second" }), QStringLiteral("f1"), 2,
            { "/api/v1/tasks/third/folder", "/api/v1/tasks/done/folder", "/api/v1/tasks/second/folder" },
            ids({ "third", "second" }), { red("2개 이동, 1개 실패") } },
        { "a local recording left out", ids({ "second", "pending:J1", "done" }), QStringLiteral("f1"), 0,
            { "/api/v1/tasks/second/folder", "/api/v1/tasks/done/folder" }, ids({ "done", "second" }),
            { green("2개 강의 이동 완료 (정리를 시작하지 않은 녹음은 뺐어요)") } },
        { "the folder sheet dismissed", ids({ "done" }), std::nullopt, 0, {}, {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        selected = c.selected;
        // The fault numbers count requests matching this method and route, so other traffic, such
        // as the sync, cannot shift which move is refused.
        if (c.refused > 0)
            server->backend.setFaults(FaultScenario().at("PUT", folderRoute, { c.refused }, Fault::serverError(500)));
        if (c.folder)
            dialogs->chooseNext(*c.folder);

        await(flows->moveSelection(scope()));

        // Fatal on purpose: the next line takes the first question, which must exist.
        ASSERT_EQ(dialogs->asked().size(), 1);
        EXPECT_EQ(dialogs->asked().first().kind, Kind::pickFolder);
        EXPECT_EQ(sentPaths("PUT"), c.sent);
        for (const fakebackend::RecordedRequest &put : server->backend.requests()) {
            if (put.method == "PUT")
                EXPECT_EQ(bodyOf(put).value("folder_id").toString(), QStringLiteral("f1"));
        }
        for (const char *id : { "done", "second", "third" }) {
            EXPECT_EQ(
                onServer(id).folderId == std::optional<std::string>("f1"), c.inFolder.contains(QString::fromUtf8(id)))
                << id;
        }
        EXPECT_EQ(shown, c.message);
        // Once a folder was chosen the selection ends even if a move was refused; only dismissing
        // the sheet keeps it.
        EXPECT_EQ(selectionEnds, c.folder ? 1 : 0);
        // Awaiting the flow does not cover the sync, so it is waited for separately. That also
        // keeps it from running on into the next row, which destroys the server it talks to.
        if (c.folder)
            EXPECT_TRUE(test::spinUntil([this] { return listRefreshed(); })) << "a move syncs the list afterwards";
    }
}

// One question covers the whole selection, and its count includes only what can be trashed. For
// busy, done and pending:J1 that is 1: the lecture in flight and the local recording are left out
// and named in the final bar. A lecture whose processing failed does count, so failed and done
// make 2.
TEST_F(SelectionFlowsTest, aDeleteAsksOnceForTheFinishedLecturesTrashesThemInOrderAndReportsWhatItLeftOut)
{
    const auto question = [](int count) {
        return QStringLiteral("%1개 강의를 휴지통으로 옮겨요.\n30일 후 영구히 삭제되며, 그 전에는 휴지통에서 복원할 수 "
                              "있어요.")
            .arg(count);
    };
    const struct
    {
        const char *name;
        QStringList selected;
        bool confirmed;
        // Receives the server and journal of the current row, because both are created anew by
        // startFresh(). Rows without a fault hold an empty function, which tests as false below.
        std::function<void(test::SignedInLibrary &, test::NeighbourJournal &)> fault;
        int asksFor;
        std::vector<std::string> sent;
        QStringList trashed;
        QList<Shown> message;
        bool listFailureLogged;
    } cases[] = {
        { "finished, in flight and local", ids({ "busy", "done", "pending:J1" }), true, {}, 1, { "/api/v1/tasks/done" },
            ids({ "done" }),
            { green("1개 강의를 삭제했어요 (정리 중 1개는 제외) (아직 정리를 시작하지 않은 녹음 1개는 제외)") },
            false },
        { "declined", ids({ "done" }), false, {}, 1, {}, {}, {}, false },
        { "the first refused, the second still sent", ids({ "failed", "done" }), true,
            [](test::SignedInLibrary &server, test::NeighbourJournal &) {
                // Only the first DELETE is refused. "failed" stays, "done" is still sent and
                // trashed, and the bar reports one deleted and one failed.
                server.backend.setFaults(FaultScenario().at("DELETE", taskRoute, { 1 }, Fault::serverError(500)));
            },
            2, { "/api/v1/tasks/failed", "/api/v1/tasks/done" }, ids({ "done" }), { red("1개 삭제, 1개 실패") },
            false },
        { "the list cannot catch up", ids({ "done" }), true,
            [](test::SignedInLibrary &, test::NeighbourJournal &journal) {
                // Makes a step after the deletion fail. The lecture is already in the trash by
                // then, so the user must still get the green bar, and the trouble shows only in
                // the log.
                journal.failing.insert(QStringLiteral("Upload.reconcileStartup"));
            },
            1, { "/api/v1/tasks/done" }, ids({ "done" }), { green("1개 강의를 삭제했어요") }, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        selected = c.selected;
        if (c.fault)
            c.fault(*server, neighbours->journal);
        dialogs->confirmNext(c.confirmed);

        await(flows->deleteSelection(scope()));

        // Guards the reference below, which would be invalid with no question recorded.
        ASSERT_EQ(dialogs->asked().size(), 1);
        const AskedDialog &asked = dialogs->asked().first();
        EXPECT_EQ(asked.kind, Kind::danger);
        EXPECT_EQ(asked.title, QStringLiteral("휴지통으로 이동"));
        EXPECT_EQ(asked.body, question(c.asksFor));
        EXPECT_EQ(asked.confirmLabel, QStringLiteral("휴지통으로 이동"));
        EXPECT_EQ(asked.cancelLabel, QStringLiteral("취소"));
        EXPECT_EQ(sentPaths("DELETE"), c.sent);
        for (const char *id : { "done", "failed", "busy" }) {
            // Checks both directions: what should be trashed is, and what was refused, declined or
            // in flight is not. The upload jobs follow the same rule, so a lecture the server
            // refused to delete keeps its jobs.
            EXPECT_EQ(onServer(id).deletedAt.has_value(), c.trashed.contains(QString::fromUtf8(id))) << id;
            EXPECT_EQ(neighbours->journal.entries.contains(QStringLiteral("Upload.discardByServerTaskId(%1)").arg(id)),
                c.trashed.contains(QString::fromUtf8(id)))
                << "the trashed lecture's upload jobs go with it: " << id;
        }
        EXPECT_EQ(shown, c.message);
        // Confirming ends the selection even after a partial failure, while declining leaves it
        // for another try.
        EXPECT_EQ(selectionEnds, c.confirmed ? 1 : 0);
        EXPECT_EQ(selected.isEmpty(), c.confirmed);
        // Exactly one matching line counts as logged, so a message repeated for the same failure
        // would fail the last row.
        const bool logged
            = logLines.filter(QStringLiteral("[dashboard] 선택 삭제 뒤 목록 맞추기 실패(결과 안내는 계속): ")).size()
            == 1;
        EXPECT_EQ(logged, c.listFailureLogged) << logLines.join(QLatin1Char('\n')).toStdString();
    }
}

// Two kinds of outcome share this table. A selection that holds only unsuitable lectures gets a
// red bar with the reason; an empty one, or a rename that does not concern exactly one server
// lecture, ends silently.
TEST_F(SelectionFlowsTest, aSelectionWithNothingToActOnExplainsWhyAsksNothingAndKeepsTheSelection)
{
    const struct
    {
        const char *name;
        Action action;
        QStringList selected;
        QList<Shown> message;
    } cases[] = {
        { "a move of a local recording", Action::move, ids({ "pending:J1" }),
            { red("아직 정리를 시작하지 않은 녹음은 폴더를 옮길 수 없어요.") } },
        { "a move of a lecture gone from the list", Action::move, ids({ "gone" }),
            { red("옮길 수 있는 강의가 없어요.") } },
        { "a delete of a lecture in flight and a local recording", Action::remove, ids({ "busy", "pending:J1" }),
            { red("정리 중인 강의는 정리가 끝난 뒤, 아직 정리를 시작하지 않은 녹음은 카드의 「취소」로 지울 수 "
                  "있어요.") } },
        { "a move of nothing", Action::move, {}, {} },
        { "a delete of nothing", Action::remove, {}, {} },
        { "a rename of two lectures", Action::rename, ids({ "done", "second" }), {} },
        { "a rename of a local recording", Action::rename, ids({ "pending:J1" }), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        selected = c.selected;
        // An agreeing answer stands ready so that a delete that wrongly asked would carry on and
        // show up as a request too.
        dialogs->confirmNext(true);

        await(press(c.action, scope()));

        EXPECT_TRUE(dialogs->asked().isEmpty());
        // Covers requests of every method, so even a harmless read would count as a failure.
        EXPECT_TRUE(server->backend.requests().empty());
        EXPECT_EQ(shown, c.message);
        EXPECT_EQ(selectionEnds, 0);
        EXPECT_EQ(selected, c.selected);
    }
}

// The typed text is trimmed before it is judged: "  세포 분열 " is saved as "세포 분열", whereas "세포 주기 "
// equals the current title and sends nothing. Of the unusable titles, the internal media name gets
// a red bar and a blank one is dropped silently. A refusal by the server is the one failing case
// that costs a request.
TEST_F(SelectionFlowsTest, aRenameAsksWithTheLecturesWordingAndSendsOnlyAUsableNewTitle)
{
    const struct
    {
        const char *name;
        const char *lecture;
        std::optional<QString> typed;
        bool refused;
        const char *titleAfter;
        QList<Shown> message;
        bool renamed;
    } cases[] = {
        { "a new title", "done", QStringLiteral("  세포 분열 "), false, "세포 분열", { green("이름을 바꿨어요") },
            true },
        { "a book", "book", QStringLiteral("해부학 교재 2판"), false, "해부학 교재 2판", { green("이름을 바꿨어요") },
            true },
        { "the same title after trimming", "done", QStringLiteral("세포 주기 "), false, "세포 주기", {}, false },
        { "a media file's internal name", "done", QStringLiteral("media_1700000000000_a1b2"), false, "세포 주기",
            { red("쓸 수 있는 이름을 적어주세요") }, false },
        { "blank, which the field never confirms", "done", QStringLiteral("   "), false, "세포 주기", {}, false },
        { "cancelled", "done", std::nullopt, false, "세포 주기", {}, false },
        { "refused by the server", "done", QStringLiteral("세포 분열"), true, "세포 주기",
            { red("이름을 바꾸지 못했어요. 연결을 확인하고 다시 시도해주세요.") }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        selected = ids({ c.lecture });
        // Must follow startFresh(), which replaces the library, and come before the press that
        // sends the PATCH.
        if (c.refused)
            server->library.failNext("PATCH", lectureRoute, 500);
        dialogs->typeNext(c.typed);

        await(flows->renameSelection(scope()));

        // The source type decides the wording, and "book" is the only PDF in the table. The row's
        // name for the lecture therefore settles title, label and initial value together.
        const bool book = QByteArray(c.lecture) == "book";
        ASSERT_EQ(dialogs->asked().size(), 1);
        const AskedDialog &asked = dialogs->asked().first();
        EXPECT_EQ(asked.kind, Kind::textInput);
        EXPECT_EQ(asked.title, book ? QStringLiteral("PDF 이름 바꾸기") : QStringLiteral("강의 이름 바꾸기"));
        EXPECT_EQ(asked.body, book ? QStringLiteral("PDF 이름") : QStringLiteral("강의 이름"));
        EXPECT_EQ(asked.initialValue, book ? QStringLiteral("해부학 교재") : QStringLiteral("세포 주기"));
        EXPECT_EQ(asked.confirmLabel, QStringLiteral("저장"));
        EXPECT_EQ(asked.maxLength, 500);
        const std::vector<std::string> patches = sentPaths("PATCH");
        // The condition groups as renamed or refused, so a refused rename also expects one PATCH;
        // the remaining rows expect none.
        EXPECT_EQ(patches.size(), c.renamed || c.refused ? 1u : 0u);
        if (c.renamed) {
            ASSERT_EQ(patches.size(), 1u);
            EXPECT_EQ(patches.front(), std::string("/api/v1/lectures/") + c.lecture);
        }
        // Read back from the server, so a success bar without a stored title would not pass.
        EXPECT_EQ(onServer(c.lecture).title, c.titleAfter);
        EXPECT_EQ(shown, c.message);
        // Unlike a move or delete, a failed rename keeps the selection, so the user can press
        // again on the same lecture.
        EXPECT_EQ(selectionEnds, c.renamed ? 1 : 0);
    }
}

// Calls the dialog flow directly, without a selection or a dashboard scope. Its answer is true
// only for a stored change: an unchanged title and a server refusal both give false, so the caller
// cannot tell these two apart by it.
TEST_F(SelectionFlowsTest, theRenameFlowAnswersWhetherTheLectureGotItsNewTitle)
{
    const struct
    {
        const char *name;
        std::optional<QString> typed;
        bool refused;
        bool answer;
    } cases[] = {
        { "renamed", QStringLiteral("세포 분열"), false, true },
        { "unchanged", QStringLiteral("세포 주기"), false, false },
        { "refused", QStringLiteral("세포 분열"), true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        if (c.refused)
            server->library.failNext("PATCH", lectureRoute, 500);
        dialogs->typeNext(c.typed);

        const bool answered = await(showLectureRenameFlow(dialogs.get(), QStringLiteral("세포 주기"),
            LectureKindLabels(false), QStringLiteral("done"), &run->container));

        EXPECT_EQ(answered, c.answer);
    }
}

// The guard has to hold over the whole run of an action, from the open question to the server's
// answer, and has to be released afterwards. Each row therefore presses twice at one of these
// moments, and then once more when both presses have ended.
TEST_F(SelectionFlowsTest, aSecondPressWhileTheSameActionRunsStartsNothing)
{
    const struct
    {
        const char *name;
        Action action;
        /// Pressed again while the first press's question is open; otherwise while its request is on the way.
        bool atTheQuestion;
        const char *route;
    } cases[] = {
        { "move, at the folder sheet", Action::move, true, "PUT" },
        { "move, at the server's answer", Action::move, false, "PUT" },
        { "delete, at the trash question", Action::remove, true, "DELETE" },
        { "delete, at the server's answer", Action::remove, false, "DELETE" },
        { "rename, at the name question", Action::rename, true, "PATCH" },
        { "rename, at the server's answer", Action::rename, false, "PATCH" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        selected = ids({ "done" });
        const auto answerOnce = [&] {
            if (c.action == Action::move)
                dialogs->chooseNext(QStringLiteral("f1"));
            else if (c.action == Action::remove)
                dialogs->confirmNext(true);
            else
                dialogs->typeNext(QStringLiteral("세포 분열"));
        };
        // One answer is queued, not two, since the second press must not open a question that
        // would need one.
        answerOnce();
        std::optional<QCoro::Task<void>> again;
        bool pressedAgain = false;
        const auto pressAgain = [&] {
            // The flag is set before pressing. If the second press did open a question, the
            // callback would run again inside it, and without the flag it would press without end.
            if (std::exchange(pressedAgain, true))
                return;
            again.emplace(press(c.action, scope()));
        };
        if (c.atTheQuestion)
            dialogs->setWhenAsked([&](const AskedDialog &) { pressAgain(); });

        // A QCoro task starts running when it is created and returns at its first real suspension.
        // With the question answered from the script, that is the wait for the server, so the
        // press right after this line meets a request in flight.
        QCoro::Task<void> first = press(c.action, scope());
        if (!c.atTheQuestion)
            pressAgain();
        await(std::move(first));
        ASSERT_TRUE(again);
        // Both tasks are awaited so that neither is left running while the counts below are taken.
        // The second should finish without having done anything.
        await(std::move(*again));

        EXPECT_EQ(dialogs->asked().size(), 1);
        EXPECT_EQ(sentPaths(c.route).size(), 1u);
        // One bar and one end of selection show that the second press neither repeated the report
        // nor added a message of its own.
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(selectionEnds, 1);
        if (c.action == Action::move)
            ASSERT_TRUE(test::spinUntil([this] { return listRefreshed(); }));

        // The callback is removed before the final press. No answer is queued for that press
        // either: the question being asked at all proves that the guard was released.
        dialogs->setWhenAsked({});
        selected = ids({ "second" });
        await(press(c.action, scope()));
        EXPECT_EQ(dialogs->asked().size(), 2) << "a press after the first ended runs again";
    }
}

// A guard cleared only on the normal way out would block the action for good after an exception.
// The first press throws, and the second, with a working scope, must get as far as its question.
TEST_F(SelectionFlowsTest, anActionThatFailedLetsTheNextPressRun)
{
    for (const Action action : { Action::move, Action::remove, Action::rename }) {
        SCOPED_TRACE(nameOf(action));
        startFresh();
        selected = ids({ "done" });
        DashboardScope broken = scope();
        // Both accessors throw, so the test does not depend on which of them a flow reads first.
        broken.selectedIds = []() -> QStringList { throw std::runtime_error("selection unreadable"); };
        broken.selectedLectures = []() -> QList<Lecture> { throw std::runtime_error("selection unreadable"); };

        EXPECT_THROW(await(press(action, broken)), std::runtime_error);
        await(press(action, scope()));

        // One question in total: the failed press broke off before asking, and the next one asked.
        EXPECT_EQ(dialogs->asked().size(), 1);
    }
}

// Deleting the lifetime object plays the closing dashboard. From then on the flow must not touch
// the scope's selection or show a bar, and must send no further requests. Two lectures are
// selected so that stopping is visible: a close during the first request leaves one sent, not two.
TEST_F(SelectionFlowsTest, aDashboardThatClosesMeanwhileGetsNoReportAndNoSelectionChange)
{
    const struct
    {
        const char *name;
        Action action;
        /// Closed while the question is open; otherwise while the first request is on the way.
        bool atTheQuestion;
        const char *route;
        size_t sent;
    } cases[] = {
        { "move, at the folder sheet", Action::move, true, "PUT", 0 },
        { "move, during the first move", Action::move, false, "PUT", 1 },
        { "delete, at the trash question", Action::remove, true, "DELETE", 0 },
        { "delete, during the first delete", Action::remove, false, "DELETE", 1 },
    };
    // What the server changed before the close still reaches the list.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        selected = ids({ "done", "second" });
        if (c.action == Action::move)
            dialogs->chooseNext(QStringLiteral("f1"));
        else
            dialogs->confirmNext(true);
        // Runs while the question is open. The script still gives its agreeing answer afterwards,
        // so it is the closed dashboard, not a refusal, that keeps the requests from going out.
        if (c.atTheQuestion)
            dialogs->setWhenAsked([this](const AskedDialog &) { delete lifetime.data(); });

        // On return the first request is under way, so the deletion below falls between sending it
        // and handling its answer.
        QCoro::Task<void> pressed = press(c.action, scope());
        if (!c.atTheQuestion)
            delete lifetime.data();
        await(std::move(pressed));

        EXPECT_EQ(dialogs->asked().size(), 1);
        EXPECT_EQ(sentPaths(c.route).size(), c.sent);
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(selectionEnds, 0);
        EXPECT_EQ(selected, ids({ "done", "second" }));
        // The sync depends on whether the server was changed, not on the dashboard being there.
        // With nothing sent there is nothing to catch up with, and no sync may run.
        if (c.sent > 0) {
            EXPECT_TRUE(test::spinUntil([this] { return listRefreshed(); })) << "the list is not refreshed";
        } else {
            EXPECT_FALSE(listRefreshed());
        }
    }
}

} // namespace
} // namespace tavoni
