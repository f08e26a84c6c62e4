/*
 * Runs the create, rename, delete and actions dialogs of a folder from the question to the stored
 * result. A test queues the user's answers first, awaits the flow, and then compares what was
 * asked, which requests the server recorded, the folder names on the server and on the device, and
 * the messages shown. startFresh builds everything a flow touches, and tables call it once per
 * row, so replies, answers and the shown view have to be set after it. The scripted dialogs answer
 * in the order the answers were queued.
 */
#include "app/views/dashboard/folders/folder_dialogs.h"

#include "app/core/list_parse_ledger.h"
#include "app/data/local_database.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/lecture_list_view.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/shell/snack_bar_host.h"
#include "platform/log/log.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::Reply;
using test::AskedDialog;
using test::await;
using Kind = AskedDialog::Kind;

constexpr char foldersRoute[] = "/api/v1/folders";
// The pattern is used to script replies for a folder, the concrete path below to find the requests
// recorded for f1.
constexpr char folderRoute[] = "/api/v1/folders/:folderId";
constexpr char physicsPath[] = "/api/v1/folders/f1";
// Every seeded folder carries this stamp, so a rename from the device's copy is expected to send
// it as its base.
constexpr char physicsStamp[] = "2026-01-05T10:00:00Z";

const QString conflictSentence = QStringLiteral(
    "다른 기기에서 폴더가 변경됐어요. 입력한 이름은 남겨뒀어요. 다시 저장하면 입력한 이름으로 바뀌어요.");

// A body that is no JSON object gives an empty object. Its values then read as empty strings, and
// the comparison fails without a crash.
QJsonObject bodyOf(const fakebackend::RecordedRequest &request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// The folder dialogs of a screen whose questions are answered from a script, over the real folder repository and
// local database in a fresh data root, against the fake library on 127.0.0.1 signed in as the demo account. The
// account has the default folder, "물리학" (f1) and "화학" (f2); the device holds a copy of them. Messages land on
// the snack bars of the run the screen belongs to.
class FolderDialogsTest : public ::testing::Test
{
public:
    // The data directory is set before startFresh, which opens the database.
    void SetUp() override
    {
        log::setSink([this](const QString &line) { logLines.append(line); });
        qputenv("TAVONI_DATA_DIR", dir.filePath(QStringLiteral("documents")).toUtf8());
        startFresh();
    }

    // Everything is stopped while the data directory is still set. The sink refers to this
    // fixture, so it is removed before the fixture goes away.
    void TearDown() override
    {
        stop();
        qunsetenv("TAVONI_DATA_DIR");
        log::setSink({});
    }

    // A new account, device copy, screen and run: rows of a table each get their own.
    void startFresh()
    {
        // Takes down the previous row. On the first call all pointers are null and there is no run
        // to clean up.
        stop();
        LocalDatabase::replaceForTests();
        await(LocalDatabase::initialize(preferences));
        server = std::make_unique<test::SignedInLibrary>();
        // Built before the folder repository, which is given a reference to it.
        lectures = std::make_unique<LectureRepository>(*server->api, ledger);
        repository = std::make_unique<FolderRepository>(*server->api, ledger, *lectures);
        // The three are listed in this order, so f1 is at index 1, where the rename tests look for
        // its name.
        server->library.addFolder(server->user, { "f-default", "강의함", true, 0, physicsStamp });
        server->library.addFolder(server->user, { "f1", "물리학", false, 1, physicsStamp });
        server->library.addFolder(server->user, { "f2", "화학", false, 2, physicsStamp });
        // Fills the device's copy, and the answer is kept in copied for folder() to serve.
        async::Future<QList<Folder>> copy = repository->refreshFromServer();
        copied = await(answerOf(copy));

        auth = std::make_unique<AuthStateRelay>();
        // Signed in before the container exists, so the sidebar view starts with a known user.
        auth->set(AuthPhase::authenticated, QString::fromStdString(server->user));
        // The notifier is tied to this fixture's auth relay, which therefore has to outlive the
        // run. stop() keeps to that order.
        run = std::make_unique<test::ServedContainer>(state::Overrides().with(
            sidebarViewProvider, [this](state::Ref &ref) { return new SidebarViewNotifier(ref, *auth); }));
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        shown.clear();
        QObject::connect(host(), &SnackBarHost::barChanged, run->screen, [this] {
            if (host()->visible())
                shown.append(host()->message());
        });
        // Drops the requests and log lines of the setup, such as the folder refresh above. Counts
        // in the tests then cover the dialog flow alone.
        server->backend.clearLog();
        logLines.clear();
    }

    // Goes from users to what they use: the dialogs sit on the run's screen, the run's sidebar
    // view refers to auth, the folder repository refers to the lecture repository, and both
    // repositories work on the server's api. Another order would leave one of them with a dangling
    // reference.
    void stop()
    {
        // host() reads from the run, so it can't be called before the first start.
        if (run)
            host()->hideCurrent();
        dialogs.reset();
        run.reset();
        auth.reset();
        repository.reset();
        lectures.reset();
        server.reset();
        LocalDatabase::replaceForTests();
    }

    // Makes a task of the refresh future for await. It is taken by value, so it stays alive while
    // the coroutine is suspended.
    static QCoro::Task<QList<Folder>> answerOf(async::Future<QList<Folder>> refresh) { co_return co_await refresh; }

    SnackBarHost *host() { return run->container.read(snackBarHostProvider); }
    SidebarViewNotifier *sidebar() { return run->container.read(sidebarViewProvider); }
    // Borrows from the current row. It is made anew for each call because startFresh replaces all
    // three.
    FolderDialogContext context() { return { dialogs.get(), repository.get(), sidebar() }; }

    // Looks in the copy taken at the start, not on the server. A folder changed on the server
    // later still comes back with its old name and stamp, which the conflict test depends on. An
    // unknown id fails the test and gives an empty folder.
    Folder folder(const QString &id) const
    {
        for (const Folder &each : copied) {
            if (each.id == id)
                return each;
        }
        ADD_FAILURE() << "no folder " << id.toStdString();
        return {};
    }

    std::vector<fakebackend::RecordedRequest> sent(const char *method, const char *route) const
    {
        return server->backend.requestsTo(method, route);
    }

    QStringList serverNames() const
    {
        QStringList names;
        for (const fakebackend::FakeFolder &each : server->library.folders(server->user))
            names.append(QString::fromStdString(each.name));
        return names;
    }

    // Read through the repository from the device's database, so a flow that changed only the
    // server would show here.
    QStringList localNames() const
    {
        QStringList names;
        for (const Folder &each : repository->readLocal())
            names.append(each.name);
        return names;
    }

    QTemporaryDir dir;
    prefs::MemoryPreferences preferences;
    ListParseLedger ledger;
    std::unique_ptr<test::SignedInLibrary> server;
    std::unique_ptr<LectureRepository> lectures;
    std::unique_ptr<FolderRepository> repository;
    QList<Folder> copied;
    std::unique_ptr<AuthStateRelay> auth;
    std::unique_ptr<test::ServedContainer> run;
    std::unique_ptr<test::ScriptedScreenDialogs> dialogs;
    QStringList shown;
    QStringList logLines;
};

TEST_F(FolderDialogsTest, theNameInputAsksForAtMostOneHundredCharactersAndAnswersTheTrimmedText)
{
    // This is 126 characters: two spaces, three letters, a space and 120 more letters. Cut to 100
    // and then trimmed, it loses the two leading spaces and 98 remain, hence the maximum minus two
    // below. Trimming first would have left a full 100.
    dialogs->typeNext(QStringLiteral("  해부학 ") + QString(120, QChar(u'가')));
    // Nothing is left after trimming, so the answer is the same as for a cancelled input.
    dialogs->typeNext(QStringLiteral("   "));

    const std::optional<QString> typed = await(showFolderNameInput(*dialogs, QStringLiteral("새 폴더"),
        QStringLiteral("폴더 이름 (예: 해부학)"), QStringLiteral("만들기"), QStringLiteral("초안")));
    const std::optional<QString> blank = await(
        showFolderNameInput(*dialogs, QStringLiteral("새 폴더"), QStringLiteral("힌트"), QStringLiteral("만들기")));

    ASSERT_EQ(dialogs->asked().size(), 2);
    const AskedDialog &asked = dialogs->asked().first();
    EXPECT_EQ(asked.kind, Kind::textInput);
    EXPECT_EQ(asked.maxLength, folderNameMaxLength);
    EXPECT_EQ(asked.initialValue, QStringLiteral("초안"));
    EXPECT_EQ(asked.confirmLabel, QStringLiteral("만들기"));
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->size(), folderNameMaxLength - 2);
    EXPECT_TRUE(typed->startsWith(QStringLiteral("해부학 가")));
    EXPECT_EQ(blank, std::nullopt);
}

TEST_F(FolderDialogsTest, aCreateSendsTheTypedNameAndAFailureShowsTheServersSentenceWithTheListUnchanged)
{
    const QStringList before { "강의함", "물리학", "화학" };
    // Without a reply the fake library handles the request itself and adds the folder. The
    // failures differ in where their sentence comes from: the 409 brings its own, the 500 has none
    // and gets the one for server faults, and the 200 with an array is unusable and gets the
    // general one for creating.
    const struct
    {
        const char *name;
        std::optional<QString> typed;
        std::optional<Reply> reply;
        int posts;
        QStringList message;
        QStringList serverAfter;
    } cases[] = {
        { "created", QStringLiteral("  해부학 "), std::nullopt, 1, {}, before + QStringList { "해부학" } },
        { "cancelled", std::nullopt, std::nullopt, 0, {}, before },
        { "refused with the server's sentence", QStringLiteral("물리학"),
            Reply::json(409, R"({"error":"FOLDER_EXISTS","message":"같은 이름의 폴더가 이미 있어요"})"), 1,
            { "같은 이름의 폴더가 이미 있어요" }, before },
        { "a server fault", QStringLiteral("해부학"), Reply::json(500, R"({"error":"INTERNAL"})"), 1,
            { "서버에 일시적인 문제가 발생했어요" }, before },
        { "an answer that is no object", QStringLiteral("해부학"), Reply::json(200, "[]"), 1,
            { "폴더를 만들지 못했어요. 잠시 후 다시 시도해주세요." }, before },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        // Has to follow startFresh, which replaces the server and with it any scripted reply.
        if (c.reply)
            server->backend.on("POST", foldersRoute, *c.reply);
        dialogs->typeNext(c.typed);

        await(showCreateFolderDialog(context()));

        ASSERT_EQ(dialogs->asked().size(), 1);
        EXPECT_EQ(dialogs->asked().first().title, QStringLiteral("새 폴더"));
        EXPECT_EQ(dialogs->asked().first().body, QStringLiteral("폴더 이름 (예: 해부학)"));
        const auto posts = sent("POST", foldersRoute);
        ASSERT_EQ(int(posts.size()), c.posts);
        // Only the cancelled row sends nothing, and it is also the only row without a typed name,
        // so typed can be read here.
        if (!posts.empty()) {
            EXPECT_EQ(bodyOf(posts.front()).value("name").toString(), c.typed->trimmed());
        }
        EXPECT_EQ(shown, c.message);
        EXPECT_EQ(serverNames(), c.serverAfter);
        // The device must match the server in each row: a created folder is stored at once, and a
        // failed one leaves no trace.
        EXPECT_EQ(localNames(), c.serverAfter);
    }
}

TEST_F(FolderDialogsTest, aFailureIsLoggedWithItsStatusAndPathButNeverTheTokenOrTheAnswersBody)
{
    // The message is meant for the user, while the marker in the details must stay out of the log.
    // Both come in the same body.
    server->backend.on("POST", foldersRoute,
        Reply::json(
            400, R"({"error":"BAD","message":"이름을 확인해 주세요","details":{"echo":"secret-body-marker"}})"));
    dialogs->typeNext(QStringLiteral("해부학"));

    await(showCreateFolderDialog(context()));

    const auto posts = sent("POST", foldersRoute);
    ASSERT_EQ(posts.size(), 1u);
    const std::string authorization = posts.front().header("Authorization").value_or("");
    // "Bearer " is seven characters long, so a longer header means there is a token to look for.
    // An empty one would be found in any line and make the check below meaningless.
    ASSERT_GT(authorization.size(), 7u);
    const QString token = QString::fromStdString(authorization.substr(7));
    // The setup's lines were cleared, so this one failure must have written exactly one line.
    ASSERT_EQ(logLines.size(), 1);
    const QString line = logLines.first();
    EXPECT_TRUE(line.startsWith(QStringLiteral("[SidebarDialogs] 폴더 생성 실패: "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("HTTP 400"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("/api/v1/folders"))) << line.toStdString();
    EXPECT_FALSE(line.contains(token));
    EXPECT_FALSE(line.contains(QStringLiteral("Bearer")));
    EXPECT_FALSE(line.contains(QStringLiteral("secret-body-marker")));
    EXPECT_EQ(shown, QStringList({ "이름을 확인해 주세요" }));
}

TEST_F(FolderDialogsTest, aRenameIsSentAgainstTheFoldersStampOnlyWhenThereIsSomethingToSave)
{
    const QString fetchFailed = QStringLiteral("폴더 정보를 불러오지 못했어요. 연결을 확인하고 다시 시도해주세요.");
    const QString badStamp = QStringLiteral("폴더 정보를 불러오지 못했어요. 잠시 후 다시 시도해주세요.");
    // The rows stop at different points. The default folder and an unreadable stamp end before any
    // input, a cancelled or unchanged name ends after it, and "물리학 " counts as unchanged because
    // it is trimmed first. Without a stamp the folder list is fetched before the name is asked
    // for, and the stamp found there becomes the base. If that fetch fails, no input opens.
    const struct
    {
        const char *name;
        const char *folderId;
        /// Absent: the copy's stamp; empty: no stamp.
        std::optional<QString> stamp;
        std::optional<QString> typed;
        bool folderListFails;
        int inputs;
        /// The stamp the rename was sent with; none: no rename sent.
        std::optional<QString> sentBase;
        QStringList message;
    } cases[] = {
        { "a new name", "f1", std::nullopt, QStringLiteral(" 전자기학 "), false, 1, QString(physicsStamp), {} },
        { "the same name", "f1", std::nullopt, QStringLiteral("물리학 "), false, 1, std::nullopt, {} },
        { "cancelled", "f1", std::nullopt, std::nullopt, false, 1, std::nullopt, {} },
        { "the default folder", "f-default", std::nullopt, QStringLiteral("새 이름"), false, 0, std::nullopt, {} },
        { "a stamp that is not a date", "f1", QStringLiteral("어제 오후"), QStringLiteral("전자기학"), false, 0,
            std::nullopt, { badStamp } },
        { "no stamp: fetched first", "f1", QString(), QStringLiteral("전자기학"), false, 1, QString(physicsStamp), {} },
        { "no stamp and the fetch fails", "f1", QString(), QStringLiteral("전자기학"), true, 0, std::nullopt,
            { fetchFailed } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        Folder target = folder(QString::fromUtf8(c.folderId));
        // An absent value keeps the copied stamp, an empty one removes it, and other text replaces
        // it.
        if (c.stamp)
            target.updatedAt = c.stamp->isEmpty() ? std::nullopt : c.stamp;
        // Armed after startFresh, whose own refresh uses the same request and would otherwise be
        // the one to fail.
        if (c.folderListFails)
            server->library.failNext("GET", foldersRoute, 404);
        // Queued in rows that never ask as well. It then stays unused and goes away with the
        // dialogs when the next row starts.
        dialogs->typeNext(c.typed);

        await(showRenameFolderDialog(context(), target));

        EXPECT_EQ(int(dialogs->asked().size()), c.inputs);
        // Rows that stop early have no input to look at. The others all rename f1, so the field
        // starts with its present name.
        if (c.inputs > 0) {
            const AskedDialog &input = dialogs->asked().first();
            EXPECT_EQ(input.kind, Kind::textInput);
            EXPECT_EQ(input.title, QStringLiteral("폴더 이름 변경"));
            EXPECT_EQ(input.body, QStringLiteral("새 이름"));
            EXPECT_EQ(input.confirmLabel, QStringLiteral("저장"));
            EXPECT_EQ(input.initialValue, QStringLiteral("물리학"));
            EXPECT_EQ(input.maxLength, folderNameMaxLength);
        }
        const auto patches = sent("PATCH", physicsPath);
        // Must stop the row on a mismatch, because the next block reads the first request.
        ASSERT_EQ(patches.size(), c.sentBase ? 1u : 0u);
        if (c.sentBase) {
            EXPECT_EQ(bodyOf(patches.front()).value("base_updated_at").toString(), *c.sentBase);
            EXPECT_EQ(serverNames().at(1), QStringLiteral("전자기학"));
            EXPECT_EQ(localNames().at(1), QStringLiteral("전자기학"));
        }
        EXPECT_EQ(shown, c.message);
    }
}

TEST_F(FolderDialogsTest, aRenameRefusedForAChangeElsewhereReopensTheTypedNameAndResendsWithTheServersStamp)
{
    const QString elsewhere = QStringLiteral("2026-01-06T09:00:00Z");
    // Replaces f1 on the server with a newer stamp after the device took its copy, as a rename on
    // another device would.
    server->library.addFolder(server->user, { "f1", "다른 기기의 이름", false, 1, elsewhere.toStdString() });
    // Answers in the order they are needed: the name, the confirmation of the conflict, and the
    // name again in the reopened input.
    dialogs->typeNext(QStringLiteral("전자기학"));
    dialogs->confirmNext(true);
    dialogs->typeNext(QStringLiteral("전자기학"));

    await(showRenameFolderDialog(context(), folder(QStringLiteral("f1"))));

    ASSERT_EQ(dialogs->asked().size(), 3);
    const AskedDialog &conflict = dialogs->asked()[1];
    EXPECT_EQ(conflict.kind, Kind::confirm);
    EXPECT_EQ(conflict.title, QStringLiteral("이름을 저장하지 못했어요"));
    EXPECT_EQ(conflict.body, conflictSentence);
    EXPECT_EQ(conflict.confirmLabel, QStringLiteral("입력한 이름 확인"));
    // The input opens again with what the user typed, neither the old name nor the one from the
    // other device.
    EXPECT_EQ(dialogs->asked()[2].initialValue, QStringLiteral("전자기학"));

    const auto patches = sent("PATCH", physicsPath);
    ASSERT_EQ(patches.size(), 2u);
    // The first attempt goes out with the copy's stamp of 5 January and is refused. The second
    // carries the server's stamp of 6 January and goes through.
    EXPECT_EQ(bodyOf(patches[0]).value("base_updated_at").toString(), QString(physicsStamp));
    EXPECT_EQ(bodyOf(patches[1]).value("base_updated_at").toString(), elsewhere);
    EXPECT_EQ(serverNames().at(1), QStringLiteral("전자기학"));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(FolderDialogsTest, anotherFailedRenameExplainsItselfAndStopsWhenNotConfirmed)
{
    // The second row fails despite its status 200, since the answer can't be read as a folder. In
    // both rows the scripted reply takes the place of the library's own handling, so the server
    // keeps the old name.
    const struct
    {
        const char *name;
        Reply reply;
        QString body;
    } cases[] = {
        { "a server fault", Reply::json(500, R"({"error":"INTERNAL"})"),
            QStringLiteral("서버에 일시적인 문제가 발생했어요") },
        { "an answer that is no object", Reply::json(200, "[]"),
            QStringLiteral("입력한 이름은 남겨뒀어요. 이름을 확인하고 다시 시도해주세요.") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        server->backend.on("PATCH", folderRoute, c.reply);
        dialogs->typeNext(QStringLiteral("전자기학"));
        // Declining ends the flow, so no second name is queued and only one request may be sent.
        dialogs->confirmNext(false);

        await(showRenameFolderDialog(context(), folder(QStringLiteral("f1"))));

        ASSERT_EQ(dialogs->asked().size(), 2);
        EXPECT_EQ(dialogs->asked()[1].kind, Kind::confirm);
        EXPECT_EQ(dialogs->asked()[1].title, QStringLiteral("이름을 저장하지 못했어요"));
        EXPECT_EQ(dialogs->asked()[1].body, c.body);
        EXPECT_EQ(sent("PATCH", physicsPath).size(), 1u);
        EXPECT_EQ(serverNames().at(1), QStringLiteral("물리학"));
        // A failed rename is explained in the confirm dialog alone, not in a snack bar as well.
        EXPECT_TRUE(shown.isEmpty());
    }
}

TEST_F(FolderDialogsTest, aDeleteAsksWithTheFoldersNameAndReturnsTheListToAllWhenItShowedThatFolder)
{
    // The flow deletes f1 in every row. The column shown is the folder the lecture list is on, not
    // the fixture's list of messages. Only when that is f1 and the delete succeeds does the view
    // go to "all"; with f2 open it stays on f2.
    const struct
    {
        const char *name;
        const char *shown;
        bool confirmed;
        bool fails;
        QStringList serverAfter;
        QString viewAfter;
        QStringList message;
    } cases[] = {
        { "the shown folder", "f1", true, false, { "강의함", "화학" }, "all", {} },
        { "another folder than the shown one", "f2", true, false, { "강의함", "화학" }, "f2", {} },
        { "cancelled", "f1", false, false, { "강의함", "물리학", "화학" }, "f1", {} },
        { "a server fault", "f1", true, true, { "강의함", "물리학", "화학" }, "f1",
            { "서버에 일시적인 문제가 발생했어요" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        // Set on the row's own sidebar view, which startFresh has just replaced.
        sidebar()->set(QString::fromUtf8(c.shown));
        if (c.fails)
            server->library.failNext("DELETE", folderRoute, 500);
        dialogs->confirmNext(c.confirmed);

        await(showDeleteFolderDialog(context(), folder(QStringLiteral("f1"))));

        ASSERT_EQ(dialogs->asked().size(), 1);
        const AskedDialog &asked = dialogs->asked().first();
        EXPECT_EQ(asked.kind, Kind::danger);
        EXPECT_EQ(asked.title, QStringLiteral("폴더 삭제"));
        EXPECT_EQ(asked.body, QStringLiteral("\"물리학\" 폴더를 삭제할까요?\n(안에 있던 강의는 강의함으로 옮겨져요)"));
        EXPECT_EQ(asked.confirmLabel, QStringLiteral("삭제"));
        // A confirmed delete is sent even in the row where the server then fails it, so the count
        // follows the confirmation, not the outcome.
        EXPECT_EQ(sent("DELETE", physicsPath).size(), c.confirmed ? 1u : 0u);
        EXPECT_EQ(serverNames(), c.serverAfter);
        EXPECT_EQ(localNames(), c.serverAfter);
        EXPECT_EQ(sidebar()->view(), c.viewAfter);
        EXPECT_EQ(shown, c.message);
    }
}

TEST_F(FolderDialogsTest, theActionsSheetOffersRenameAndARedDeleteAndOpensTheChosenDialog)
{
    // The column asked holds the kinds of all dialogs in order. An empty choice is a dismissed
    // sheet and opens nothing further. The default folder doesn't even get the sheet, although a
    // choice is queued for it.
    const struct
    {
        const char *name;
        const char *folderId;
        QVariant choice;
        QList<Kind> asked;
    } cases[] = {
        { "rename", "f1", QStringLiteral("rename"), { Kind::actionSheet, Kind::textInput } },
        { "delete", "f1", QStringLiteral("delete"), { Kind::actionSheet, Kind::danger } },
        { "dismissed", "f1", QVariant(), { Kind::actionSheet } },
        { "the default folder", "f-default", QStringLiteral("delete"), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        // Answers the sheet only. The dialog that follows is checked just for its kind.
        dialogs->chooseNext(c.choice);

        await(showFolderActionsSheet(context(), folder(QString::fromUtf8(c.folderId))));

        QList<Kind> kinds;
        for (const AskedDialog &asked : dialogs->asked())
            kinds.append(asked.kind);
        EXPECT_EQ(kinds, c.asked);
        // The default folder's row ends here, as there is no sheet to inspect.
        if (kinds.isEmpty())
            continue;
        const AskedDialog &sheet = dialogs->asked().first();
        EXPECT_EQ(sheet.title, QStringLiteral("물리학"));
        ASSERT_EQ(sheet.rows.size(), 2);
        EXPECT_EQ(sheet.rows[0].label, QStringLiteral("이름 변경"));
        EXPECT_EQ(sheet.rows[0].key, QStringLiteral("rename"));
        EXPECT_FALSE(sheet.rows[0].destructive);
        EXPECT_EQ(sheet.rows[1].label, QStringLiteral("폴더 삭제"));
        EXPECT_EQ(sheet.rows[1].key, QStringLiteral("delete"));
        EXPECT_TRUE(sheet.rows[1].destructive);
    }
}

TEST_F(FolderDialogsTest, aScreenClosedWhileARequestRunsEndsTheFlowQuietly)
{
    const struct
    {
        const char *name;
        const char *method;
        const char *route;
        const char *path;
        int status;
        // Takes the fixture as an argument and runs after startFresh, so it queues its answers on
        // the dialogs of its own row.
        std::function<QCoro::Task<void>(FolderDialogsTest &)> flow;
    } cases[] = {
        { "create refused", "POST", foldersRoute, foldersRoute, 409,
            [](FolderDialogsTest &t) {
                t.dialogs->typeNext(QStringLiteral("해부학"));
                return showCreateFolderDialog(t.context());
            } },
        { "rename refused", "PATCH", folderRoute, physicsPath, 409,
            [](FolderDialogsTest &t) {
                t.dialogs->typeNext(QStringLiteral("전자기학"));
                // Would send the flow on to a second input if the failure were still reported. The
                // count of one dialog below shows that it isn't.
                t.dialogs->confirmNext(true);
                return showRenameFolderDialog(t.context(), t.folder(QStringLiteral("f1")));
            } },
        { "delete refused", "DELETE", folderRoute, physicsPath, 500,
            [](FolderDialogsTest &t) {
                t.dialogs->confirmNext(true);
                return showDeleteFolderDialog(t.context(), t.folder(QStringLiteral("f1")));
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        // Carries a message on purpose: an open screen would have something to show, so an empty
        // list means the flow held it back.
        Reply refusal = Reply::json(c.status, R"({"error":"NO","message":"거절"})");
        refusal.delay = 300ms;
        server->backend.on(c.method, c.route, refusal);
        // The screen closes at 100 ms, while the reply is held until 300 ms, so the request is
        // already under way. With the dialogs as its context the timer can't fire after they are
        // gone.
        QTimer::singleShot(100ms, dialogs.get(), [this] { dialogs->setMounted(false); });

        await(c.flow(*this));

        // The request did go out before the screen closed. The one dialog is the opening question,
        // and the refusal adds neither a second dialog nor a message.
        EXPECT_EQ(server->backend.requestsTo(c.method, c.path).size(), 1u);
        EXPECT_EQ(dialogs->asked().size(), 1);
        EXPECT_TRUE(shown.isEmpty());
    }
}

} // namespace
} // namespace tavoni
