/*
 * Runs the lecture menu's flows from the chosen entry to their outcome: which dialog was asked,
 * which request reached the fake server, what the server holds afterwards and what the screen did
 * next. Messages, leaving and refreshing go into one event list, so a test can check their order
 * as well as their content. A table test calls startFresh for each row, which replaces the server,
 * the scripted dialogs and the controller. Answers and faults therefore have to be set after
 * startFresh and before the flow starts.
 */
#include "app/views/detail/menu/lecture_menu_controller.h"

#include "app/core/list_parse_ledger.h"
#include "app/data/local_database.h"
#include "app/services/library/lecture_repository.h"
#include "app/shell/snack_bar_host.h"
#include "app/theme/reading_notifiers.h"
#include "app/views/dashboard/actions/lecture_refresh.h"
#include "app/views/detail/menu/lecture_menu.h"
#include "app/views/detail/menu/reading_width_menu.h"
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
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace tavoni {
namespace {

using test::SignedInAs;

using namespace std::chrono_literals;
using fakebackend::Fault;
using fakebackend::FaultScenario;
using test::AskedDialog;
using test::await;
using Kind = AskedDialog::Kind;
using Bar = SnackBarHost::Kind;

// Faults are placed by route pattern, while recorded requests are looked up by the concrete path:
// taskRoute goes to FaultScenario, "/api/v1/tasks/done" to requestsTo.
constexpr char folderRoute[] = "/api/v1/tasks/:taskId/folder";
constexpr char taskRoute[] = "/api/v1/tasks/:taskId";
constexpr char createdAt[] = "2026-03-02T09:00:00Z";

// The tests compare the whole message, prefixed with "red ", so a change of wording in the app has
// to be made here too.
const QString trashFailed = QStringLiteral("휴지통으로 옮기지 못했어요. 연결을 확인하고 다시 시도해주세요.");
const QString moveFailed = QStringLiteral("폴더를 옮기지 못했어요. 연결을 확인하고 다시 시도해주세요.");

QJsonObject bodyOf(const fakebackend::RecordedRequest &request)
{
    // A body that is not a JSON object comes back as an empty object, so a lookup in it gives an
    // empty string and the comparison fails without a crash.
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

/// How the screen answered a flow, in order: "green …" or "red …" for a message, "leave", "refresh".
using Events = QStringList;

// The menu of a lecture screen whose questions are answered from a script, over the real lecture repository and
// local database in a fresh data root, against the fake library on 127.0.0.1 signed in as the demo account. The
// upload side and the study services are recorders; the list on screen is set by hand. The account holds the
// finished lecture "done" ("세포 주기"), the PDF "book" ("해부학 교재"), the lecture "busy" still being worked on and
// the folder "f1"; the list shows them with the sample lecture. The screen is wide unless a test says otherwise.
class LectureMenuFlowsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The sink captures the fixture, so TearDown has to replace it before the fixture is
        // destroyed; a later log line would otherwise append to a dead list.
        log::setSink([this](const QString &line) { logLines.append(line); });
        // Set before startFresh initializes the database, so that the temporary directory is
        // already named by then.
        qputenv("TAVONI_DATA_DIR", dir.filePath(QStringLiteral("documents")).toUtf8());
        startFresh();
    }

    void TearDown() override
    {
        // Stopping comes first because it may still wait for a detached refresh, which should find
        // the data root and the log sink in place.
        stop();
        qunsetenv("TAVONI_DATA_DIR");
        log::setSink({});
    }

    // A new account, device, screen and run: each row of a table gets its own.
    void startFresh(const char *lectureId = "done")
    {
        // SetUp has already built a set for "done", so a table test tears that one down here. On
        // the very first call the pointers are still null and stop does little more than replace
        // the database.
        stop();
        LocalDatabase::replaceForTests();
        await(LocalDatabase::initialize(preferences));
        server = std::make_unique<test::SignedInLibrary>();
        server->library.addFolder(server->user, { "f1", "생물학", false, 1, createdAt });
        QList<Lecture> cards;
        // Adds a lecture to the server's store and to the cards on screen in one go, so both sides
        // agree on its id, title, status and source type.
        const auto given = [&](const char *id, const char *title, const char *status, const char *sourceType) {
            fakebackend::FakeTask task;
            task.id = id;
            task.title = title;
            task.status = status;
            task.createdAt = createdAt;
            task.sourceType = sourceType;
            server->library.addTask(server->user, task);
            cards.append(card(id, title, status, sourceType));
        };
        given("done", "세포 주기", "completed", "upload");
        given("book", "해부학 교재", "completed", "pdf");
        given("busy", "정리 중인 강의", "processing", "upload");
        // The sample goes into the list alone; the server gets no task for it.
        cards.append(card("sample_lecture", "샘플 강의", "completed", "upload"));

        neighbours = std::make_unique<test::RecordingNeighbours>();
        list = std::make_unique<test::HandLectureList>();
        // The overrides below borrow this object and the fixture keeps owning it, so it has to
        // exist before the container and be released after it.
        session = std::make_unique<SignedInAs>(QString::fromStdString(server->user));
        state::Overrides overrides;
        neighbours->addTo(overrides);
        list->addTo(overrides)
            .with(
                lectureRepositoryProvider, [this](state::Ref &) { return new LectureRepository(*server->api, ledger); })
            .with(sessionExitProvider,
                [this](state::Ref &) { return state::Service<SessionExit>::borrowing(session.get()); });
        run = std::make_unique<test::ServedContainer>(std::move(overrides));
        run->container.read(lectureListProvider);
        list->show(cards);
        ASSERT_TRUE(test::spinUntil([this] { return run->container.read(lectureListProvider)->hasValue(); }));

        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        events.clear();
        // Back to the wide layout for each fresh start, so a phone layout set by one table row
        // does not reach the next.
        layout = DetailLayout { DetailShape::wideOpen, 900, 360 };
        menu = std::make_unique<LectureMenuController>();
        LectureMenuParts parts;
        parts.dialogs = dialogs.get();
        // The controller gets a function and not a value, so a test can assign `layout` after
        // startFresh and still have it seen.
        parts.layout = [this] { return layout; };
        // This rectangle comes back in the export test as "32x32+600+12": its size, then its
        // position.
        parts.origin = [] { return std::optional(QRectF(600, 12, 32, 32)); };
        parts.showTextSize = [this] { events.append(QStringLiteral("text size sheet")); };
        parts.leave = [this] { events.append(QStringLiteral("leave")); };
        // The event is noted before the real refresh is requested. stop looks for this same entry
        // to decide whether it has a refresh to wait for.
        parts.refreshList = [this] {
            events.append(QStringLiteral("refresh"));
            requestLectureRefresh(&run->container, QStringLiteral("[test] "));
        };
        menu->setParts(std::move(parts));
        menu->attach(run->container);
        menu->setLectureId(QString::fromUtf8(lectureId));
        // The check for visibility keeps a change that hides the bar from being noted as a
        // message. With the screen as context object, the connection ends when the screen is
        // destroyed.
        QObject::connect(host(), &SnackBarHost::barChanged, run->screen, [this] {
            if (host()->visible())
                events.append((host()->kind() == Bar::Error ? "red " : "green ") + host()->message());
        });
        // Requests and log lines from the setup are dropped, so a test that expects no requests at
        // all looks just at what its own flow sent.
        server->backend.clearLog();
        logLines.clear();
    }

    void stop()
    {
        // A refresh runs detached against the server: the run it uses must outlive it.
        if (run && events.contains(QStringLiteral("refresh")))
            test::spinUntil([this] { return listRefreshed(); });
        // host() reads from the container, so the bar has to be hidden while the run still exists.
        if (run)
            host()->hideCurrent();
        // Users go before what they use: the menu holds a raw pointer to the dialogs, the run
        // borrows the session, and the lecture repository inside the run refers to the server's
        // api.
        menu.reset();
        dialogs.reset();
        run.reset();
        session.reset();
        list.reset();
        neighbours.reset();
        server.reset();
        LocalDatabase::replaceForTests();
    }

    static Lecture card(const char *id, const char *title, const char *status, const char *sourceType)
    {
        Lecture lecture;
        lecture.id = QString::fromUtf8(id);
        lecture.title = QString::fromUtf8(title);
        lecture.status = QString::fromUtf8(status);
        lecture.sourceType = QString::fromUtf8(sourceType);
        return lecture;
    }

    SnackBarHost *host() { return run->container.read(snackBarHostProvider); }

    /// The paths the flows sent with `method`, in order.
    std::vector<std::string> sentPaths(const std::string &method) const
    {
        // A request counts even if the server answers it with an error: the refused trash expects
        // its DELETE path here although the lecture stays where it was.
        std::vector<std::string> paths;
        for (const fakebackend::RecordedRequest &request : server->backend.requests()) {
            if (request.method == method)
                paths.push_back(request.path);
        }
        return paths;
    }

    fakebackend::FakeTask onServer(const char *id) const
    {
        // An unknown id reads as a default task, so a check that finds deletedAt or folderId set
        // also shows that the server knows the lecture.
        return server->library.task(server->user, id).value_or(fakebackend::FakeTask {});
    }

    /// The forced sync a refresh starts runs detached; it is over once it has woken the uploads.
    bool listRefreshed() const
    {
        // The journal is new after each startFresh, so a wake from an earlier row cannot end this
        // wait too soon.
        return neighbours->journal.entries.contains(
            QStringLiteral("Upload.wake(%1)").arg(QString::fromStdString(server->user)));
    }

    /// Starts `value` and makes the screen go once the server has the request to `path`, before it answers.
    void runLeavingDuringTheRequest(const QString &value, const char *method, const char *route, const char *path)
    {
        // The delayed answer opens the window in which the screen can go while the request is
        // under way.
        server->backend.setFaults(FaultScenario().at(method, route, { 1 }, Fault::slowHead(300ms)));
        QCoro::Task<void> flow = menu->run(value);
        // The screen may go only once the request is on the server. If it went earlier, the flow
        // could stop before sending, which is a different case with a different outcome.
        ASSERT_TRUE(test::spinUntil([&] { return !server->backend.requestsTo(method, path).empty(); }));
        dialogs->setMounted(false);
        await(std::move(flow));
    }

    QTemporaryDir dir;
    prefs::MemoryPreferences preferences;
    ListParseLedger ledger;
    // From here to `menu` the members are declared in the order they depend on each other.
    // Destruction in reverse order then releases them in the same sequence as stop: menu, dialogs,
    // run, session, list, neighbours, server.
    std::unique_ptr<test::SignedInLibrary> server;
    std::unique_ptr<test::RecordingNeighbours> neighbours;
    std::unique_ptr<test::HandLectureList> list;
    std::unique_ptr<SignedInAs> session;
    std::unique_ptr<test::ServedContainer> run;
    std::unique_ptr<test::ScriptedScreenDialogs> dialogs;
    std::unique_ptr<LectureMenuController> menu;
    // Without a value it stands for a screen that has not been laid out yet.
    std::optional<DetailLayout> layout;
    Events events;
    QStringList logLines;
};

TEST_F(LectureMenuFlowsTest, aConfirmedTrashTellsTheUserLeavesTheScreenAndRefreshesTheList)
{
    // `what` is the noun that fills %1 in the question: for "done" the body begins "1개 강의를", for
    // "book" it begins "1개 PDF를".
    const struct
    {
        const char *lectureId;
        const char *what;
    } cases[] = {
        { "done", "강의" },
        { "book", "PDF" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lectureId);
        startFresh(c.lectureId);
        dialogs->confirmNext(true);

        await(menu->run(LectureMenu::trash));

        ASSERT_EQ(dialogs->asked().size(), 1);
        const AskedDialog &asked = dialogs->asked().first();
        EXPECT_EQ(asked.kind, Kind::danger);
        EXPECT_EQ(asked.title, QStringLiteral("휴지통으로 이동"));
        EXPECT_EQ(asked.body,
            QStringLiteral(
                "1개 %1를 휴지통으로 옮겨요.\n30일 후 영구히 삭제되며, 그 전에는 휴지통에서 복원할 수 있어요.")
                .arg(QString::fromUtf8(c.what)));
        EXPECT_EQ(asked.confirmLabel, QStringLiteral("휴지통으로 이동"));
        const std::string path = std::string("/api/v1/tasks/") + c.lectureId;
        EXPECT_EQ(sentPaths("DELETE"), std::vector<std::string> { path });
        EXPECT_TRUE(onServer(c.lectureId).deletedAt.has_value());
        // The server's DELETE is not enough: the upload side also has to be told to drop what it
        // holds for the lecture.
        EXPECT_TRUE(neighbours->journal.entries.contains(
            QStringLiteral("Upload.discardByServerTaskId(%1)").arg(QString::fromUtf8(c.lectureId))));
        // The comparison fixes the order too. The message comes before the screen leaves and the
        // refresh comes last, whereas a move refreshes first and then speaks.
        EXPECT_EQ(events, (Events { "green 휴지통으로 옮겼어요", "leave", "refresh" }));
        // Awaiting the flow does not wait for the refresh it started, so its end has to be polled
        // for.
        EXPECT_TRUE(test::spinUntil([this] { return listRefreshed(); }));
    }
}

TEST_F(LectureMenuFlowsTest, aTrashThatDoesNotHappenKeepsTheScreenAndSaysOnlyWhatWentWrong)
{
    // A declined question ends the flow before any request, while a refusal ends it after one. In
    // both rows the lecture stays and the screen does not leave, but only the refusal gives a
    // message.
    const struct
    {
        const char *name;
        bool confirmed;
        bool refused;
        std::vector<std::string> sent;
        Events events;
    } cases[] = {
        { "the question declined", false, false, {}, {} },
        { "refused by the server", true, true, { "/api/v1/tasks/done" }, { "red " + trashFailed } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        if (c.refused)
            server->backend.setFaults(FaultScenario().at("DELETE", taskRoute, { 1 }, Fault::serverError(500)));
        dialogs->confirmNext(c.confirmed);

        await(menu->run(LectureMenu::trash));

        EXPECT_EQ(sentPaths("DELETE"), c.sent);
        EXPECT_FALSE(onServer("done").deletedAt.has_value());
        // The uploads may be told to discard only after the server has accepted the trash;
        // otherwise a refused one would lose the upload's side of a lecture that still exists.
        EXPECT_FALSE(neighbours->journal.entries.contains(QStringLiteral("Upload.discardByServerTaskId(done)")));
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(LectureMenuFlowsTest, aScreenGoneBeforeTheServerAnswersHearsNothingAndGoesNowhereWhileTheChangeStands)
{
    // First case: the screen goes while the DELETE is under way. The lecture is trashed and the
    // list still refreshes, but there is no message and no second attempt to leave.
    dialogs->confirmNext(true);
    runLeavingDuringTheRequest(LectureMenu::trash, "DELETE", taskRoute, "/api/v1/tasks/done");
    EXPECT_TRUE(onServer("done").deletedAt.has_value());
    EXPECT_FALSE(events.contains(QStringLiteral("leave")));
    // Both prefixes are searched, so an error message would fail the test just as a success
    // message would.
    EXPECT_TRUE(events.filter(QRegularExpression(QStringLiteral("^(green|red) "))).isEmpty())
        << events.join(", ").toStdString();
    EXPECT_TRUE(test::spinUntil([this] { return listRefreshed(); })) << "the list stops offering the lecture";

    // Second case: the same with a move. The refresh is the single event left, as the success
    // message that would follow it needs a screen.
    startFresh();
    dialogs->chooseNext(QStringLiteral("f1"));
    runLeavingDuringTheRequest(LectureMenu::folder, "PUT", folderRoute, "/api/v1/tasks/done/folder");
    EXPECT_EQ(onServer("done").folderId, std::optional<std::string>("f1"));
    EXPECT_EQ(events, Events { "refresh" });
    EXPECT_TRUE(test::spinUntil([this] { return listRefreshed(); }));

    // Third case: the screen goes while the question is open. The scripted yes then reaches a flow
    // without a screen, which must stop before it sends the DELETE.
    startFresh();
    dialogs->setWhenAsked([this](const AskedDialog &) { dialogs->setMounted(false); });
    dialogs->confirmNext(true);
    await(menu->run(LectureMenu::trash));
    EXPECT_TRUE(sentPaths("DELETE").empty()) << "confirmed on a screen that closed meanwhile";
    EXPECT_EQ(events, Events {});
}

TEST_F(LectureMenuFlowsTest, aMoveSendsThePickedFolderAndTellsTheUserOnlyAfterTheListRefreshStarted)
{
    // `sent` and `folderAfter` differ in the refused row: the PUT reaches the server, yet the
    // lecture stays without a folder.
    const struct
    {
        const char *name;
        std::optional<QString> picked;
        bool refused;
        std::vector<std::string> sent;
        std::optional<std::string> folderAfter;
        Events events;
    } cases[] = {
        { "picked", QStringLiteral("f1"), false, { "/api/v1/tasks/done/folder" }, "f1",
            { "refresh", "green 폴더를 옮겼어요" } },
        { "the picker dismissed", std::nullopt, false, {}, std::nullopt, {} },
        { "refused by the server", QStringLiteral("f1"), true, { "/api/v1/tasks/done/folder" }, std::nullopt,
            { "red " + moveFailed } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        if (c.refused)
            server->backend.setFaults(FaultScenario().at("PUT", folderRoute, { 1 }, Fault::serverError(500)));
        // The dismissed row scripts no choice, and the picker then answers as if the user had
        // closed it.
        if (c.picked)
            dialogs->chooseNext(*c.picked);

        await(menu->run(LectureMenu::folder));

        ASSERT_EQ(dialogs->asked().size(), 1);
        EXPECT_EQ(dialogs->asked().first().kind, Kind::pickFolder);
        EXPECT_EQ(sentPaths("PUT"), c.sent);
        // The loop body does not run in the dismissed row; the number of requests was already
        // settled by the comparison above.
        for (const fakebackend::RecordedRequest &put : server->backend.requestsTo("PUT", "/api/v1/tasks/done/folder"))
            EXPECT_EQ(bodyOf(put).value("folder_id").toString(), QStringLiteral("f1"));
        EXPECT_EQ(onServer("done").folderId, c.folderAfter);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(LectureMenuFlowsTest, theFolderChipMovesOnlyALectureWhoseFolderTheServerKeeps)
{
    // Being worked on does not prevent a move: "busy" may go to a folder although it may not be
    // trashed. Of these three only the sample, which has no task on the server, is refused.
    const struct
    {
        const char *lecture;
        bool canMove;
    } cases[] = { { "done", true }, { "busy", true }, { "sample_lecture", false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lecture);
        startFresh(c.lecture);
        EXPECT_EQ(menu->canMoveToFolder(), c.canMove);

        // The flow asks at once: a question is recorded before the call returns.
        menu->moveToFolder();

        EXPECT_EQ(dialogs->asked().size(), c.canMove ? 1 : 0);
    }
}

TEST_F(LectureMenuFlowsTest, theMenuAsksWithTheLecturesEntriesInTheLayoutsFormAndRunsTheChosenOne)
{
    // A body 900 wide gives a popup with the width row; a phone body of 420 gives the other form
    // without it. With no layout yet the menu behaves as on the narrow phone.
    const struct
    {
        const char *name;
        std::optional<DetailLayout> layout;
        QVariant chosen;
        bool popup;
        QStringList rows;
        Events events;
    } cases[] = {
        { "text size, wide", DetailLayout { DetailShape::wideOpen, 900, 360 }, QStringLiteral("textSize"), true,
            { "textSize", "readingWidth", "rename", "folder", "export", "trash" }, { "text size sheet" } },
        { "dismissed on a narrow phone", DetailLayout { DetailShape::phone, 420, 0 }, QVariant(), false,
            { "textSize", "rename", "folder", "export", "trash" }, {} },
        { "before the first layout", std::nullopt, QVariant(), false,
            { "textSize", "rename", "folder", "export", "trash" }, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        layout = c.layout;
        // An empty QVariant stands for closing the menu without a choice, after which no flow may
        // run.
        dialogs->chooseNext(c.chosen);

        await(menu->showMenu());

        ASSERT_EQ(dialogs->asked().size(), 1);
        const AskedDialog &asked = dialogs->asked().first();
        EXPECT_EQ(asked.kind, Kind::actionMenu);
        EXPECT_EQ(asked.title, QStringLiteral("세포 주기"));
        EXPECT_EQ(asked.popup, c.popup);
        QStringList rows;
        for (const ActionSheetRow &row : asked.rows)
            rows.append(row.key);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(events, c.events);
        // Neither opening the menu nor the text size entry needs the server.
        EXPECT_TRUE(server->backend.requests().empty());
    }
}

TEST_F(LectureMenuFlowsTest, theWidthEntryTogglesTheRememberedWidthAndExportHandsOverTheLectureAndTheButtonsPlace)
{
    ReadingWidthNotifier *width = run->container.read(readingWidthProvider);
    ASSERT_FALSE(width->wide());
    // The width is toggled by both ways in: first as a choice from the menu, then by running the
    // entry directly. It goes from false to true and back to false. Both need the wide layout that
    // startFresh sets, because a narrow phone does not offer the entry.
    dialogs->chooseNext(ReadingWidthMenu::value);
    await(menu->showMenu());
    EXPECT_TRUE(width->wide());
    await(menu->run(ReadingWidthMenu::value));
    EXPECT_FALSE(width->wide());

    await(menu->run(LectureMenu::exportNotes));
    EXPECT_TRUE(neighbours->journal.entries.contains(QStringLiteral("Study.showExportPicker(done,32x32+600+12)")))
        << neighbours->journal.entries.join(", ").toStdString();
    EXPECT_EQ(events, Events {});
}

TEST_F(LectureMenuFlowsTest, theEntriesShownChangeOnlyTheWidthRowWhenTheWidthToggles)
{
    QAbstractItemModel *entries = menu->entriesModel();
    const auto entryAt = [entries](int row) {
        return entries->index(row, 0).data(ValueListModel<AppMenuEntry>::ValueRole).value<AppMenuEntry>();
    };
    // -1 means not found. The assertion below demands more than 0, so it catches a missing row as
    // well as one that has slipped to the top; in the wide layout the row sits at index 1.
    int widthRow = -1;
    for (int row = 0; row < entries->rowCount(); ++row) {
        if (entryAt(row).value == ReadingWidthMenu::value)
            widthRow = row;
    }
    ASSERT_GT(widthRow, 0);
    ASSERT_FALSE(entryAt(widthRow).isSelected());
    // The spies are attached before the toggle, so they see the signals that it causes and none
    // from building the model.
    QSignalSpy changes(entries, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(entries, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(entries, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(entries, &QAbstractItemModel::rowsRemoved);

    await(menu->run(ReadingWidthMenu::value));

    ASSERT_EQ(changes.size(), 1);
    // The first two arguments of dataChanged are the top left and bottom right index. Both naming
    // the width row means that no neighbour was reported as changed.
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), widthRow);
    EXPECT_EQ(changes[0][1].value<QModelIndex>().row(), widthRow);
    EXPECT_TRUE(entryAt(widthRow).isSelected());
    // A reset, or rows removed and inserted again, would make an attached view rebuild entries
    // that did not change.
    EXPECT_TRUE(resets.isEmpty());
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(removed.isEmpty());
}

TEST_F(LectureMenuFlowsTest, anEntryTheLectureDoesNotOfferDoesNothing)
{
    // Each row has its own reason: the sample offers neither trash nor rename, a lecture being
    // worked on offers no trash, a phone body of 420 offers no width entry, and "gone" is not in
    // the list at all.
    const struct
    {
        const char *lecture;
        QString value;
        std::optional<DetailLayout> layout;
    } cases[] = {
        { "sample_lecture", LectureMenu::trash, DetailLayout { DetailShape::wideOpen, 900, 360 } },
        { "sample_lecture", LectureMenu::rename, DetailLayout { DetailShape::wideOpen, 900, 360 } },
        { "busy", LectureMenu::trash, DetailLayout { DetailShape::wideOpen, 900, 360 } },
        { "done", ReadingWidthMenu::value, DetailLayout { DetailShape::phone, 420, 0 } },
        { "gone", LectureMenu::textSize, DetailLayout { DetailShape::wideOpen, 900, 360 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.lecture) + " " + c.value.toStdString());
        startFresh(c.lecture);
        layout = c.layout;
        // A yes is scripted although no question is expected, so a flow that started by mistake
        // would run through and show up in the events or requests.
        dialogs->confirmNext(true);

        await(menu->run(c.value));

        EXPECT_TRUE(dialogs->asked().isEmpty());
        EXPECT_EQ(events, Events {});
        EXPECT_FALSE(run->container.read(readingWidthProvider)->wide());
        EXPECT_TRUE(server->backend.requests().empty());
    }
}

TEST_F(LectureMenuFlowsTest, renameIsTheDashboardsRenameWordedForTheLecturesKind)
{
    const struct
    {
        const char *lecture;
        const char *question;
        const char *titleAfter;
    } cases[] = { { "done", "강의 이름 바꾸기", "세포 분열" }, { "book", "PDF 이름 바꾸기", "세포 분열" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lecture);
        startFresh(c.lecture);
        // The blanks around the typed name are deliberate: " 세포 분열 " has to reach the server as
        // "세포 분열".
        dialogs->typeNext(QStringLiteral(" 세포 분열 "));

        await(menu->run(LectureMenu::rename));

        ASSERT_EQ(dialogs->asked().size(), 1);
        EXPECT_EQ(dialogs->asked().first().kind, Kind::textInput);
        EXPECT_EQ(dialogs->asked().first().title, QString::fromUtf8(c.question));
        // A rename goes to the lectures path with PATCH, unlike trash and move, which use the
        // tasks path.
        EXPECT_EQ(sentPaths("PATCH"), std::vector<std::string> { std::string("/api/v1/lectures/") + c.lecture });
        EXPECT_EQ(onServer(c.lecture).title, c.titleAfter);
        // Renaming neither leaves the screen nor calls the menu's own refresh, so the message
        // stands alone.
        EXPECT_EQ(events, Events { "green 이름을 바꿨어요" });
    }
}

TEST_F(LectureMenuFlowsTest, aSecondPressWhileAFlowWaitsStartsNothing)
{
    for (const QString &value : { LectureMenu::trash, LectureMenu::folder }) {
        SCOPED_TRACE(value.toStdString());
        startFresh();
        if (value == LectureMenu::trash)
            dialogs->confirmNext(true);
        else
            dialogs->chooseNext(QStringLiteral("f1"));
        const bool trash = value == LectureMenu::trash;
        const char *method = trash ? "DELETE" : "PUT";
        const char *path = trash ? "/api/v1/tasks/done" : "/api/v1/tasks/done/folder";
        // The slow answer keeps the first flow waiting long enough for the second press to fall
        // inside it.
        server->backend.setFaults(
            FaultScenario().at(method, trash ? taskRoute : folderRoute, { 1 }, Fault::slowHead(300ms)));

        QCoro::Task<void> first = menu->run(value);
        ASSERT_TRUE(test::spinUntil([&] { return !server->backend.requestsTo(method, path).empty(); }));
        // The second run has to end by itself while the first still waits. One question and one
        // request in total show that it was turned away before it asked.
        await(menu->run(value));
        await(std::move(first));

        EXPECT_EQ(dialogs->asked().size(), 1);
        EXPECT_EQ(server->backend.requestsTo(method, path).size(), 1u);
    }
}

} // namespace
} // namespace tavoni
