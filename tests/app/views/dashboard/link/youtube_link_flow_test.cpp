/*
 * Runs the dashboard's add-a-video-link flow from the first question to the last bar against a
 * fake backend, and checks which questions were asked, which requests went out, which bar appeared
 * and whether the list was read again. Scripted dialogs give the user's answers, while an
 * interceptor between the app and the server notes, holds or fails requests by route. For a slow
 * server, a test holds a route, starts the flow, waits until the request has arrived, moves manual
 * time and only then lets it go. Table tests reuse one fixture and call `clean()` before each row,
 * but the fake library, the recorded consents and the settled syncs carry over, so expectations on
 * those add up over the rows.
 */
#include "app/views/dashboard/link/youtube_link_flow.h"
#include "tests/doubles/manual_account_boundary.h"

#include "app/core/account_boundary.h"
#include "app/core/list_parse_ledger.h"
#include "app/services/api/api_service.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/lecture_sync.h"
#include "app/services/upload/upload_services.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/dashboard/dashboard_lecture_flows.h"
#include "app/views/dashboard/link/youtube_link_dialogs.h"
#include "app/views/root/logout_flow.h"
#include "platform/http/client.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/app/views/dashboard/shown_snack_bar.h"
#include "tests/app/views/root/signed_in_as.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/idle_neighbours.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>

#include <deque>
#include <map>
#include <memory>

namespace tavoni {
namespace {

using test::SignedInAs;

using namespace std::chrono_literals;
using fakebackend::Fault;
using fakebackend::FaultScenario;
using Kind = http::RequestFailure::Kind;

// Routes are spelled as `onRequest` builds them: method, one space, path, no query. Holding,
// failing and counting requests all compare this exact string, so a different spelling would
// silently match nothing.
const QString previewRoute = QStringLiteral("GET /api/v1/lectures/youtube/preview");
const QString createRoute = QStringLiteral("POST /api/v1/lectures/youtube");
const QString listRoute = QStringLiteral("GET /api/v1/tasks");
// Both links carry the same video id. The preview answers this one with the canonical form, which
// drops the time, and the creation request is expected to send that form.
const QString shortLink = QStringLiteral("https://youtu.be/abcdefghijk?t=42");
const QString canonicalLink = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");

using test::Bar;
using test::green;
using test::red;

const Bar consentBar = red("AI 처리 동의가 필요해요", "동의하기");
// Expected both when the flow's own limit passes and when sending or receiving times out. The
// server may have the request by then, so the bar points to the list instead of saying that
// nothing was made.
const Bar slowCreation = red("시간이 오래 걸려요. 강의 목록에서 확인해 주세요.");

/// Stands in front of the app's backend client. Every request is noted by method and path, then handed on to that
/// client as it came, except that a held route waits until it is let go, and a route given a transport failure
/// fails with it without reaching the server: what a dead line or a server that takes its time looks like to the
/// app. Held requests reach the app's client only once let go, so none of its own time limits runs meanwhile.
class FrontDoor final : public http::Interceptor
{
public:
    explicit FrontDoor(http::Client app)
        : m_app(std::move(app))
    {
    }

    // A request is noted in `entered` before any waiting, so a test can see that it arrived while
    // it is still held. A route failed by script never gets into `answered`; wait on `entered` for
    // those.
    QCoro::Task<http::RequestStep> onRequest(http::Request request) override
    {
        const QString route = QString::fromLatin1(request.method) + u' ' + request.url.path();
        entered.append(route);
        if (held.contains(route)) {
            // The future is taken from the current promise before waiting, because `letGo`
            // replaces that promise. All requests held at the same time share it and go on
            // together.
            const async::Future<void> release = m_release.future();
            co_await release;
        }
        // Looked up after the hold, so a failure scripted while a request waits still applies to
        // it once it is let go.
        if (const auto failure = failures.find(route); failure != failures.end())
            co_return http::RequestStep::reject(failure->second);
        // The app's client fills in its own limits, as for any request of the running app.
        request.options.connectTimeout.reset();
        request.options.sendTimeout.reset();
        request.options.receiveTimeout.reset();
        request.options.deadline.reset();
        // Both outcomes are carried out of the try block, so that `answered` is noted for a
        // failure from the app's client as well as for a response, before the flow hears of
        // either.
        std::optional<http::Response> response;
        std::optional<http::RequestFailure> failed;
        try {
            response = co_await m_app.send(std::move(request));
        } catch (const http::RequestFailure &failure) {
            failed = failure;
        }
        answered.append(route);
        if (failed)
            co_return http::RequestStep::reject(*failed);
        co_return http::RequestStep::resolve(std::move(*response));
    }

    // Releases every held route at once. `held` is emptied first so that requests arriving from
    // now on pass straight through, and the new promise makes a route held later wait again
    // instead of finding the old one already fulfilled.
    void letGo()
    {
        held.clear();
        m_release.setValue();
        m_release = async::Promise<void>();
    }

    // Routes in order of arrival, repeats included, so counting one route gives the number of its
    // requests since the last `clean()`.
    QStringList entered;
    QStringList answered;
    QSet<QString> held;
    // An entry fails every request to its route until it is cleared. `emplace` does not replace an
    // existing entry, so clear before giving a route a different failure.
    std::map<QString, http::RequestFailure> failures;

private:
    http::Client m_app;
    async::Promise<void> m_release;
};

/// The link and preview questions answered from a script: each takes the next queued answer, none once the script
/// ran out. With `holdLink` the link question stays open until `answerLink`.
class ScriptedYoutubeDialogs final : public YoutubeLinkDialogs
{
public:
    QCoro::Task<std::optional<QString>> askLink(QPointer<QQuickItem>) override
    {
        // The question is noted first, then the hook runs, then the hold applies. The hook can
        // therefore take the dashboard away while the question counts as asked but has no answer
        // yet.
        asked.append(QStringLiteral("link"));
        if (whenAsked)
            whenAsked(QStringLiteral("link"));
        if (holdLink) {
            const async::Future<void> answered = m_link.future();
            co_await answered;
        }
        // The answer is taken only after the hold ends, so a link may be queued before the
        // question or while it is open.
        co_return next(links);
    }

    QCoro::Task<std::optional<YoutubeIngestChoice>> confirmPreview(
        QPointer<QQuickItem>, YoutubePreview preview) override
    {
        // Noted whatever the answer will be, so the size of `previews` tells whether the flow got
        // as far as showing a preview, even one that is turned down.
        asked.append(QStringLiteral("preview"));
        previews.append(preview);
        co_return next(choices);
    }

    void answerLink()
    {
        // Lowered before the waiting question resumes, so a link question asked later is answered
        // at once unless a test raises the flag again.
        holdLink = false;
        m_link.setValue();
        m_link = async::Promise<void>();
    }

    // A queued `nullopt` means the user cancelled. An empty queue gives the same answer, so a test
    // that forgets to queue a link sees a cancelled flow, not an error.
    std::deque<std::optional<QString>> links;
    std::deque<std::optional<YoutubeIngestChoice>> choices;
    QStringList asked;
    QList<YoutubePreview> previews;
    bool holdLink = false;
    std::function<void(const QString &)> whenAsked;

private:
    template<class T> static std::optional<T> next(std::deque<std::optional<T>> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        std::optional<T> answer = queue.front();
        queue.pop_front();
        return answer;
    }

    async::Promise<void> m_link;
};

// Answers from `consented` and only records what is stored: keeping or declining consent does not
// change the flag, so a test sets it itself.
class RecordingConsent final : public AiConsentChoice
{
public:
    bool consented = true;
    QStringList kept;

    QCoro::Task<bool> hasAiConsent() override { co_return consented; }
    QCoro::Task<void> setAiConsent() override
    {
        kept.append(QStringLiteral("consent"));
        co_return;
    }
    QCoro::Task<void> declineAiConsent() override
    {
        kept.append(QStringLiteral("decline"));
        co_return;
    }
};

/// Every list sync settles the upload ledger last, so the number settled is the number of syncs that ran to their
/// end; a test waits for them before its run goes.
class SettledSyncs final : public UploadLedgerRepair
{
public:
    // Not counted: only the overload with an argument, below, raises `settled`.
    QCoro::Task<void> reconcileStartup() override { co_return; }
    QCoro::Task<void> reconcileStartup(QString) override
    {
        ++settled;
        co_return;
    }
    int settled = 0;
};

// The dashboard's flows over the real lecture repository in a fresh data root, signed in as the demo account of the
// fake library on 127.0.0.1, whose folders are the default one and "물리학" (f1). The backend client sits behind a
// front door the test controls; time moves only when the test moves it. The screen's questions, the consent and the
// two video link questions answer from scripts; the bars shown land in `bars`.
class YoutubeLinkFlowTest : public test::LocalDatabaseTest
{
public:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        server.library.addFolder(server.user, { "f1", "물리학", false, 0, "2026-01-05T10:00:00Z" });
        session.userId = QString::fromStdString(server.user);
        // The boundary gets the same account id as the session before it is installed, so both
        // name the same signed-in user from the start.
        boundary.setAccountId(session.userId);
        setAccountBoundary(&boundary);

        http::ClientOptions options;
        options.baseUrl = QUrl(QString::fromStdString(server.backend.baseUrl()));
        options.deadline = time::Micros(0);
        // Two clients are in play. The app's services send through this one, whose interceptor is
        // the front door; the front door then sends through the client it was built with, which
        // reaches the server.
        http::Client client(options);
        client.addInterceptor(door);
        state::Overrides overrides;
        overrides.with(apiServiceProvider, [client](state::Ref &) { return new ApiService(client); });
        overrides.with(lectureRepositoryProvider,
            [this](state::Ref &ref) { return new LectureRepository(*ref.watch(apiServiceProvider), parseLedger); });
        // The sync is given the fixture's `repair`, and that is what lets `waitForRefreshes` count
        // finished syncs.
        overrides.with(lectureLibrarySyncProvider, [this](state::Ref &ref) {
            return new state::Service<LectureLibrarySync>(std::make_unique<LectureLibrarySync>(
                *ref.watch(lectureRepositoryProvider), standIns.uploads, repair, standIns));
        });
        lend<SessionExit>(overrides, sessionExitProvider, &session);
        lend<AiConsentChoice>(overrides, aiConsentChoiceProvider, &consent);
        lend<YoutubeLinkDialogs>(overrides, youtubeLinkDialogsProvider, &videoDialogs);
        run = std::make_unique<test::ServedContainer>(std::move(overrides));
        flows = std::make_unique<DashboardLectureFlows>(&run->container);
        screen = std::make_unique<QObject>();
        dialogs = std::make_unique<test::ScriptedScreenDialogs>(run->screen);
        // The signal can also report that a bar went away, so only changes that leave a bar
        // visible are recorded. With `run->screen` as context, the connection ends with that
        // object.
        QObject::connect(host(), &SnackBarHost::barChanged, run->screen, [this] {
            if (host()->visible())
                bars.append({ host()->kind(), host()->message(), host()->actionLabel() });
        });
        clock = std::make_unique<async::ManualTime>();
    }

    void TearDown() override
    {
        // Anything a test left open is finished first: the bar is hidden, held requests go on and
        // an open link question is answered. A test that stopped early thus leaves no coroutine
        // waiting on members about to go.
        host()->hideCurrent();
        door->letGo();
        videoDialogs.answerLink();
        // A list read still under way would come back to a run that is gone.
        test::spinUntil([this] { return door->answered.count(listRoute) >= door->entered.count(listRoute); });
        test::drainEvents();
        // The flows hold a pointer to the run's container and the dialogs were built on its
        // screen, so both go before the run.
        flows.reset();
        dialogs.reset();
        run.reset();
        clock.reset();
        // The installed pointer refers to a fixture member, so it is withdrawn before that member
        // is destroyed.
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    template<class T>
    static void lend(state::Overrides &overrides, const state::ServiceProvider<T> &provider, T *object)
    {
        // The service only borrows `object`, which must outlive the run. The fixture's members do,
        // since `TearDown` resets the run before they are destroyed.
        overrides.with(provider, [object](state::Ref &) { return state::Service<T>::borrowing(object); });
    }

    SnackBarHost *host() { return run->container.read(snackBarHostProvider); }
    LectureRepository *lectures() { return run->container.read(lectureRepositoryProvider); }

    DashboardScope scope()
    {
        // Built anew for each start, because a test may replace `screen`. A scope made earlier
        // would still point to the old object.
        DashboardScope scope;
        scope.lifetime = screen.get();
        scope.dialogs = dialogs.get();
        return scope;
    }

    /// The user gives `link` and confirms the preview with `choice`.
    void given(QString link, std::optional<YoutubeIngestChoice> choice = YoutubeIngestChoice {})
    {
        // Both answers are queued even if the flow will end before the preview; `clean()` drops
        // the unused one. The default choice confirms without a folder, while `nullopt` turns the
        // preview down.
        videoDialogs.links.push_back(std::move(link));
        videoDialogs.choices.push_back(std::move(choice));
    }

    QCoro::Task<void> start() { return flows->addYoutubeLink(scope()); }

    /// Forgets what earlier runs showed, asked and sent, and every fault.
    void clean()
    {
        // Hidden before the record is emptied, so a change reported by the hiding cannot end up
        // among the next row's bars.
        host()->hideCurrent();
        bars.clear();
        videoDialogs.asked.clear();
        videoDialogs.previews.clear();
        videoDialogs.links.clear();
        videoDialogs.choices.clear();
        // `held` is left alone, as are the fake library, `consent.kept` and `repair.settled`. List
        // reads therefore count from zero in each row, while settled syncs count from the start of
        // the test.
        door->entered.clear();
        door->answered.clear();
        door->failures.clear();
        server.backend.clearFaults();
        server.backend.clearLog();
    }

    int listReads() const { return int(door->entered.count(listRoute)); }

    /// The list reads the flow asked for have reached the front door, and there are exactly `count` of them.
    void expectListReads(int count)
    {
        // Waits for at least `count` reads, then drains events so that one too many can show up as
        // well. With a count of 0 the wait ends at once and only the drain gives an unwanted read
        // its chance.
        test::spinUntil([&] { return listReads() >= count; }, 2s);
        test::drainEvents();
        EXPECT_EQ(listReads(), count);
    }

    /// Lets the list refreshes asked for so far run to their end; `count` of them were asked for since the start.
    void waitForRefreshes(int count)
    {
        EXPECT_TRUE(test::spinUntil([&] { return repair.settled >= count; }));
        // The total covers the whole test, not the current row. If two rows each ask for one
        // refresh, pass 1 in the first and 2 in the second.
        EXPECT_EQ(repair.settled, count);
    }

    QJsonObject lastCreationBody() const
    {
        const auto sent = server.backend.requestsTo("POST", "/api/v1/lectures/youtube");
        // An empty object means that no creation was sent since the last `clean()`. Comparing
        // parsed objects ignores key order but still notices an extra key such as `folder_id`.
        return sent.empty() ? QJsonObject()
                            : QJsonDocument::fromJson(QByteArray::fromStdString(sent.back().body)).object();
    }

    bool listsVideoLecture()
    {
        // Reads the lectures stored on the device, not the server's, so a hit means that a sync
        // has brought the new lecture in.
        for (const Lecture &lecture : lectures()->readLocal()) {
            if (lecture.isYoutube())
                return true;
        }
        return false;
    }

    /// Moves time to just before `limit` and then onto it: nothing may show before.
    void outlast(time::Micros limit)
    {
        // For 35 s this moves 34,999,999 µs, checks, then moves the last one. Time counts from the
        // call, so the flow must have started its limit already; callers first wait for the held
        // request to arrive.
        clock->advance(limit - 1us);
        test::drainEvents();
        // The message is evaluated only when the check fails, so `front()` is not called on an
        // empty list.
        EXPECT_TRUE(bars.isEmpty()) << "before the limit: " << bars.front();
        clock->advance(1us);
        test::drainEvents();
    }

    test::SignedInLibrary server;
    ManualAccountBoundary boundary;
    ListParseLedger parseLedger;
    test::IdleNeighbours standIns;
    SettledSyncs repair;
    SignedInAs session;
    RecordingConsent consent;
    ScriptedYoutubeDialogs videoDialogs;
    // Built from `server`, which must therefore stay declared above it.
    std::shared_ptr<FrontDoor> door = std::make_shared<FrontDoor>(server.api->client());
    // Declared after the objects it borrows, so it is destroyed before them even if `TearDown` did
    // not get to reset it.
    std::unique_ptr<test::ServedContainer> run;
    std::unique_ptr<DashboardLectureFlows> flows;
    // Stands for the dashboard's lifetime: resetting it is how a test makes the dashboard go away
    // under a running flow.
    std::unique_ptr<QObject> screen;
    std::unique_ptr<test::ScriptedScreenDialogs> dialogs;
    std::unique_ptr<async::ManualTime> clock;
    QList<Bar> bars;
};

TEST_F(YoutubeLinkFlowTest, aConfirmedPreviewMakesTheLectureAndTheListShowsIt)
{
    // With an empty canonical link in the preview, the flow has to send the link the user gave;
    // the third row expects exactly that in the creation body.
    Fault previewWithoutCanonical;
    previewWithoutCanonical.kind = Fault::Kind::BadBody;
    previewWithoutCanonical.body = R"({"video_id":"bcdefghijkl","canonical_url":"","title":"적분 기초",)"
                                   R"("channel_title":"","duration_seconds":0,"thumbnail_url":""})";
    const struct
    {
        const char *name;
        QString link;
        std::optional<QString> folderId;
        std::optional<Fault> previewFault;
        QString previewTitle;
        // The whole expected body, so rows without a folder also check that no `folder_id` is
        // sent.
        QJsonObject body;
        Bar bar;
    } cases[] = {
        { "a short link with a time", shortLink, std::nullopt, std::nullopt, QStringLiteral("미리 보는 영상 강의"),
            { { "url", canonicalLink } }, green("유튜브 영상 정리를 시작했어요.") },
        { "the same video again, into a folder", canonicalLink, QStringLiteral("f1"), std::nullopt,
            QStringLiteral("미리 보는 영상 강의"), { { "url", canonicalLink }, { "folder_id", "f1" } },
            green("이미 정리 중인 영상이에요.") },
        { "a preview without a canonical link", QStringLiteral("https://youtu.be/bcdefghijkl"), std::nullopt,
            previewWithoutCanonical, QStringLiteral("적분 기초"), { { "url", "https://youtu.be/bcdefghijkl" } },
            green("유튜브 영상 정리를 시작했어요.") },
    };
    // The order of the rows matters: the second expects the bar for a video already in progress,
    // which holds only because the first has just created it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        if (c.previewFault)
            server.backend.setFaults(
                FaultScenario().at("GET", "/api/v1/lectures/youtube/preview", { 1 }, *c.previewFault));
        given(c.link, YoutubeIngestChoice { c.folderId });

        test::await(start());

        const auto previewed = server.backend.requestsTo("GET", "/api/v1/lectures/youtube/preview");
        ASSERT_EQ(previewed.size(), 1u);
        // The link travels percent-encoded inside the query, so it is decoded fully before it is
        // compared with what the user typed.
        EXPECT_EQ(QUrlQuery(QString::fromStdString(previewed.front().query)).queryItemValue("url", QUrl::FullyDecoded),
            c.link);
        ASSERT_EQ(videoDialogs.previews.size(), 1);
        EXPECT_EQ(videoDialogs.previews.front().title, c.previewTitle);
        EXPECT_EQ(lastCreationBody(), c.body);
        EXPECT_EQ(bars, QList<Bar> { c.bar });
    }
    std::vector<std::string> made;
    for (const fakebackend::FakeTask &task : server.library.tasks(server.user))
        made.push_back(task.sourceType + " " + task.sourceUrl.value_or(""));
    // Three creations leave two tasks, since the second row met the first one's video. The third
    // task has the canonical address although the request carried the short link, so the server
    // worked that out itself.
    EXPECT_EQ(made,
        (std::vector<std::string> {
            "youtube " + canonicalLink.toStdString(), "youtube https://www.youtube.com/watch?v=bcdefghijkl" }));
    // The flow can end before the list has been read, so the lecture is waited for instead of
    // checked once.
    EXPECT_TRUE(test::spinUntil([this] { return listsVideoLecture(); }));
}

TEST_F(YoutubeLinkFlowTest, eachFailureEndsInItsOneBarAndOnlyACreationThatRanOutOfTimeRefreshesTheList)
{
    // A preview that parses but has no `video_id` counts as failed and ends in the general
    // fallback bar, without the preview being shown.
    Fault noVideoId;
    noVideoId.kind = Fault::Kind::BadBody;
    noVideoId.body = R"({"canonical_url":"https://www.youtube.com/watch?v=abcdefghijk","title":"미분 기초"})";
    const auto transport = [](Kind kind) { return http::RequestFailure(kind, QStringLiteral("failed")); };
    // A failure that carries a response body: its `message` is expected in the bar word for word,
    // not the status text or the fallback.
    const http::RequestFailure serverWords(Kind::BadResponse, QStringLiteral("HTTP 500"),
        http::Response { 500,
            QVariantMap { { QStringLiteral("error"), QStringLiteral("INTERNAL") },
                { QStringLiteral("message"), QStringLiteral("잠시 점검 중이에요") } },
            {} });
    const Bar fallback = red("유튜브 영상을 정리하지 못했어요. 링크를 확인하고 다시 시도해주세요.");
    // The message the fake server's injected errors carry.
    const Bar injected = red("injected fault");
    const struct
    {
        const char *name;
        QString link;
        // The fixture adds no folder `f-gone`, so that row needs no scripted fault: the fake
        // server itself refuses the creation.
        std::optional<QString> folderId;
        // A `fault` is answered by the fake server after a full round trip, while a `failure` is
        // raised at the front door and never reaches it. With neither, the server's ordinary
        // answer is the failure.
        std::optional<std::pair<const char *, Fault>> fault;
        std::optional<std::pair<QString, http::RequestFailure>> failure;
        // Separates the two stages: rows that fail at the preview must never show it, rows that
        // fail at the creation must have shown it once.
        bool previewed;
        Bar bar;
        // One only where sending or receiving the creation timed out. After a failed connection
        // nothing can have been made, so there is nothing to look for in the list.
        int listReads;
    } cases[] = {
        { "preview: the server's own words", QStringLiteral("https://www.youtube.com/playlist?list=PL1"), std::nullopt,
            std::nullopt, std::nullopt, false, red("영상 주소를 읽을 수 없어요"), 0 },
        { "preview: an answer without a video id", shortLink, std::nullopt,
            std::pair { "GET /api/v1/lectures/youtube/preview", noVideoId }, std::nullopt, false, fallback, 0 },
        { "preview: not found is no row of its own", shortLink, std::nullopt,
            std::pair { "GET /api/v1/lectures/youtube/preview", Fault::withStatus(404, "NOT_FOUND") }, std::nullopt,
            false, injected, 0 },
        { "preview: cannot connect", shortLink, std::nullopt, std::nullopt,
            std::pair { previewRoute, transport(Kind::ConnectionTimeout) }, false,
            red("연결이 안 돼 영상 정보를 받지 못했어요. 다시 시도해주세요."), 0 },
        { "preview: the answer timed out", shortLink, std::nullopt, std::nullopt,
            std::pair { previewRoute, transport(Kind::ReceiveTimeout) }, false,
            red("연결이 느려 영상 정보를 받지 못했어요. 다시 시도해주세요."), 0 },
        { "preview: consent refused", shortLink, std::nullopt,
            std::pair { "GET /api/v1/lectures/youtube/preview", Fault::withStatus(403, "AI_CONSENT_REQUIRED") },
            std::nullopt, false, consentBar, 0 },
        { "creation: the chosen folder is gone", shortLink, QStringLiteral("f-gone"), std::nullopt, std::nullopt, true,
            red("고른 폴더가 없어졌어요. 폴더를 다시 골라 주세요."), 0 },
        { "creation: a folder code without a folder", shortLink, std::nullopt,
            std::pair { "POST /api/v1/lectures/youtube", Fault::withStatus(404, "FOLDER_NOT_FOUND") }, std::nullopt,
            true, injected, 0 },
        { "creation: the video is not found", shortLink, QStringLiteral("f1"),
            std::pair { "POST /api/v1/lectures/youtube", Fault::withStatus(404, "NOT_FOUND") }, std::nullopt, true,
            red("영상을 찾을 수 없어요. 강의는 만들어지지 않았어요 — 링크를 확인해 주세요."), 0 },
        { "creation: the server's own words", shortLink, std::nullopt, std::nullopt,
            std::pair { createRoute, serverWords }, true, red("잠시 점검 중이에요"), 0 },
        { "creation: cannot connect", shortLink, std::nullopt, std::nullopt,
            std::pair { createRoute, transport(Kind::ConnectionTimeout) }, true,
            red("연결이 안 돼 정리를 시작하지 못했어요. 다시 시도해주세요."), 0 },
        { "creation: sending timed out", shortLink, std::nullopt, std::nullopt,
            std::pair { createRoute, transport(Kind::SendTimeout) }, true, slowCreation, 1 },
        { "creation: the answer timed out", shortLink, QStringLiteral("f1"), std::nullopt,
            std::pair { createRoute, transport(Kind::ReceiveTimeout) }, true, slowCreation, 1 },
        { "creation: consent refused", shortLink, std::nullopt,
            std::pair { "POST /api/v1/lectures/youtube", Fault::withStatus(403, "AI_CONSENT_REQUIRED") }, std::nullopt,
            true, consentBar, 0 },
    };
    // Running total for `waitForRefreshes`, whose count does not restart per row: it stays 0 until
    // the sending timeout makes it 1, and the answer timeout then makes it 2.
    int refreshes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        if (c.fault) {
            // Splits "GET /path" at its space into method and path, the two arguments the fault
            // scenario takes.
            const QStringList route = QString::fromLatin1(c.fault->first).split(u' ');
            server.backend.setFaults(
                FaultScenario().always(route.at(0).toStdString(), route.at(1).toStdString(), c.fault->second));
        }
        if (c.failure)
            door->failures.emplace(c.failure->first, c.failure->second);
        given(c.link, YoutubeIngestChoice { c.folderId });

        test::await(start());

        EXPECT_EQ(videoDialogs.previews.size(), c.previewed ? 1 : 0);
        EXPECT_EQ(bars, QList<Bar> { c.bar });
        expectListReads(c.listReads);
        refreshes += c.listReads;
        waitForRefreshes(refreshes);
    }
    // Checked once for the whole table: no row, whichever way it failed, may leave a task on the
    // server.
    EXPECT_TRUE(server.library.tasks(server.user).empty());
}

TEST_F(YoutubeLinkFlowTest, aPreviewSlowerThan35SecondsEndsWithoutThePreview)
{
    given(shortLink);
    door->held.insert(previewRoute);
    QCoro::Task<void> flow = start();
    // Time may move only once the request has arrived; moved earlier, it could pass before the
    // flow had started its limit.
    ASSERT_TRUE(test::spinUntil([this] { return door->entered.contains(previewRoute); }));

    outlast(35s);

    ASSERT_EQ(bars, QList<Bar> { red("연결이 느려 영상 정보를 받지 못했어요. 다시 시도해주세요.") });
    // The flow ends on its own limit while the request is still held, so this wait does not depend
    // on the server.
    test::await(std::move(flow));
    // The late answer is now let in to show that it is ignored: no preview opens and no list read
    // follows.
    door->letGo();
    ASSERT_TRUE(test::spinUntil([this] { return door->answered.contains(previewRoute); }));
    test::drainEvents();
    EXPECT_TRUE(videoDialogs.previews.isEmpty());
    EXPECT_EQ(listReads(), 0);
}

TEST_F(YoutubeLinkFlowTest, aCreationSlowerThan45SecondsRefreshesTheListAndItsLateSuccessSyncsItForTheSameAccount)
{
    const struct
    {
        const char *name;
        bool accountChanged;
        // Counted from the start of the row, so it includes the read made at the time limit. 2
        // means that the late success caused one more, 1 that it caused none.
        int listReadsAfterSuccess;
    } cases[] = {
        { "the same account", false, 2 },
        { "signed out meanwhile", true, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        given(shortLink, YoutubeIngestChoice { QStringLiteral("f1") });
        door->held.insert(createRoute);
        QCoro::Task<void> flow = start();
        ASSERT_TRUE(test::spinUntil([this] { return door->entered.contains(createRoute); }));

        outlast(45s);

        ASSERT_EQ(bars, QList<Bar> { slowCreation });
        test::await(std::move(flow));
        expectListReads(1);
        // The address difference is the row's index, so one settled sync is expected in the first
        // row and two in the second.
        waitForRefreshes(int(&c - cases) + 1);

        // The account changes after the flow has ended but before its creation is answered, so the
        // success arrives for a user who is no longer the current one.
        if (c.accountChanged)
            boundary.openBoundary();
        door->letGo();
        ASSERT_TRUE(test::spinUntil([this] { return door->answered.contains(createRoute); }));
        expectListReads(c.listReadsAfterSuccess);
        // One task in both rows: the second asks for the same video and the server does not make
        // it twice.
        EXPECT_EQ(server.library.tasks(server.user).size(), 1u);
        // The late success stays silent; the bar from the time limit remains the only one.
        EXPECT_EQ(bars, QList<Bar> { slowCreation });
        if (!c.accountChanged)
            EXPECT_TRUE(test::spinUntil([this] { return listsVideoLecture(); }));
    }
}

TEST_F(YoutubeLinkFlowTest, aCancelAtAnyQuestionEndsTheFlowWithoutAWord)
{
    const struct
    {
        const char *name;
        bool consented;
        std::optional<QString> link;
        std::optional<YoutubeIngestChoice> choice;
        // `asked` lists the two video questions only, so its being empty in the first row shows
        // that consent is settled before the link is asked for.
        QStringList asked;
        QStringList sent;
    } cases[] = {
        { "consent declined", false, shortLink, YoutubeIngestChoice {}, {}, {} },
        { "no link given", true, std::nullopt, YoutubeIngestChoice {}, { "link" }, {} },
        { "the preview turned down", true, shortLink, std::nullopt, { "link", "preview" }, { previewRoute } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        consent.consented = c.consented;
        // Set directly instead of through `given`, which takes a plain link and could not express
        // a cancelled link question.
        videoDialogs.links = { c.link };
        videoDialogs.choices = { c.choice };

        test::await(start());

        EXPECT_EQ(videoDialogs.asked, c.asked);
        // Compares the complete list of requests, so a cancel must not cause a list read or a
        // creation either.
        EXPECT_EQ(door->entered, c.sent);
        EXPECT_TRUE(bars.isEmpty());
    }
    // `clean()` keeps this record, so the single entry covers all rows: the refusal in the first
    // is stored and the other two store nothing.
    EXPECT_EQ(consent.kept, QStringList { "decline" });
}

TEST_F(YoutubeLinkFlowTest, aDashboardGoneMeanwhileEndsTheFlowQuietlyWhileTheServerWorkGoesOn)
{
    const struct
    {
        const char *name;
        // Empty means that no request is held and the dashboard goes from inside the link question
        // instead, through `whenAsked`.
        QString heldRoute;
        QStringList asked;
        // True only in the last row, where the preview was confirmed before the dashboard went. In
        // the others the flow must stop before it asks the server to make anything.
        bool created;
    } cases[] = {
        { "while the link was asked", QString(), { "link" }, false },
        { "while the preview loaded", previewRoute, { "link" }, false },
        { "while the lecture was made", createRoute, { "link", "preview" }, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        // The previous row destroyed the screen. The new one must exist before `start()`, which
        // takes its pointer into the scope.
        screen = std::make_unique<QObject>();
        given(shortLink);
        videoDialogs.whenAsked = [this, &c](const QString &question) {
            if (c.heldRoute.isEmpty() && question == QLatin1String("link"))
                screen.reset();
        };
        if (!c.heldRoute.isEmpty())
            door->held.insert(c.heldRoute);
        QCoro::Task<void> flow = start();
        if (!c.heldRoute.isEmpty()) {
            ASSERT_TRUE(test::spinUntil([&] { return door->entered.contains(c.heldRoute); }));
            // Destroyed while the request is held and then released, so the answer is certain to
            // come back to a dashboard that is already gone.
            screen.reset();
            door->letGo();
        }

        test::await(std::move(flow));

        EXPECT_EQ(videoDialogs.asked, c.asked);
        EXPECT_TRUE(bars.isEmpty());
        EXPECT_EQ(door->entered.contains(createRoute), c.created);
        // The hook refers to this row and could destroy a later screen, so it is removed before
        // the next row begins.
        videoDialogs.whenAsked = {};
    }
    // The lecture made after its dashboard went still reaches the list.
    EXPECT_TRUE(test::spinUntil([this] { return listsVideoLecture(); }));
}

TEST_F(YoutubeLinkFlowTest, aStartWhileTheFlowRunsDoesNothingAndTheFlowCanStartAgainOnceItEnded)
{
    Lecture failedVideo;
    failedVideo.id = QStringLiteral("t-failed");
    failedVideo.sourceType = QStringLiteral("youtube");
    // For a video lecture this action leads into the same link flow, so it must obey the same
    // one-at-a-time rule as the menu.
    failedVideo.failureAction = QStringLiteral("reupload");
    videoDialogs.holdLink = true;
    videoDialogs.links.push_back(shortLink);
    // Scripted ahead for the first run: once its link is answered, the preview fails and the flow
    // ends with a bar.
    door->failures.emplace(previewRoute, http::RequestFailure(Kind::ConnectionTimeout, QStringLiteral("failed")));
    QCoro::Task<void> first = start();

    const QCoro::Task<void> fromTheMenu = start();
    const QCoro::Task<void> fromTheFailedLecture = flows->runFailureAction(failedVideo, scope());

    // Ready without any waiting: a start refused because the flow is running finishes at once and
    // does not queue behind it. The single link question below shows that neither start asked
    // anything.
    EXPECT_TRUE(fromTheMenu.isReady());
    EXPECT_TRUE(fromTheFailedLecture.isReady());
    EXPECT_EQ(videoDialogs.asked, QStringList { "link" });
    videoDialogs.answerLink();
    test::await(std::move(first));
    EXPECT_EQ(bars.size(), 1);

    // Ended by a failure, the flow starts anew from the failed lecture's action.
    door->failures.clear();
    // The preview is turned down this time, which is enough to show that the flow got through both
    // questions again without making a lecture.
    given(shortLink, std::nullopt);
    test::await(flows->runFailureAction(failedVideo, scope()));
    // `clean()` was not called, so the first "link" belongs to the failed run and the other two
    // entries to the new one.
    EXPECT_EQ(videoDialogs.asked, (QStringList { "link", "link", "preview" }));
}

} // namespace
} // namespace tavoni
