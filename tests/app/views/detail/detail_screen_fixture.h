#pragma once

// The sample lecture's detail screen in a window of its own, for the screen's tests.

#include "app/core/list_parse_ledger.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/detail_entry/lecture_open_recorders.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/navigation_state.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/services/export/export_service.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/views/detail/lecture_detail_controller.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/app/views/detail/sample_lecture_overrides.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_clipboard.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QTest>

#include <memory>
#include <optional>

namespace tavoni::test {

inline router::RouterConfig detailRoutes()
{
    router::RouterConfig config;
    const QUrl page(QStringLiteral("data:text/plain,"));
    config.routes = { { QStringLiteral("/dashboard"), QStringLiteral("dashboard"), page },
        { QStringLiteral("/detail/:lectureId"), QStringLiteral("detail"), page },
        { QStringLiteral("/recording"), QStringLiteral("recording"), page } };
    config.initialLocation = QStringLiteral("/dashboard");
    config.homeLocation = QStringLiteral("/dashboard");
    return config;
}

inline Lecture sampleCard()
{
    Lecture lecture;
    lecture.id = kSampleLectureId;
    lecture.title = QStringLiteral("세포 분열의 원리");
    lecture.status = QStringLiteral("completed");
    lecture.sourceType = QStringLiteral("audio");
    lecture.durationSeconds = 1530;
    lecture.createdAt = time::Instant::fromSeconds(1760000000);
    return lecture;
}

// A window of its own inside the fixture, made once the folders it borrows exist.
class ScreenWindow final : public test::WidgetWindow
{
public:
    using WidgetWindow::WidgetWindow;
    void TestBody() override { }
};

// The sample lecture's detail screen on a page of a real router: its results from the bundled files, its card in a
// lecture list the test hands in, folders from the fake library through the real folder repository, and the one
// audio player on a scripted media player.
class LectureDetailScreenTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        server = std::make_unique<test::SignedInLibrary>();
        server->library.addFolder(server->user, { "f0", "강의함", true, 0, "2026-01-05T10:00:00Z" });
        lectures = std::make_unique<LectureRepository>(*server->api, ledger);
        folders = std::make_unique<FolderRepository>(*server->api, ledger, *lectures);
    }

    void TearDown() override
    {
        folderList.reset();
        audio.reset();
        ui.reset();
        folders.reset();
        lectures.reset();
        server.reset();
        LocalDatabaseTest::TearDown();
    }

    /// Opens the sample lecture's screen in a window of `size`, on the page the navigation state names; with
    /// `throughRoute`, as the router shows it, through the route's page.
    void open(QSize size, bool throughRoute = false)
    {
        state::Overrides overrides;
        players.addWithAudioTo(overrides);
        hand.addTo(overrides)
            .with(
                lectureRepositoryProvider, [this](state::Ref &) { return new LectureRepository(*server->api, ledger); })
            .with(folderRepositoryProvider,
                [this](state::Ref &) { return state::Service<FolderRepository>::borrowing(folders.get()); })
            .with(lectureViewRecorderProvider,
                [this](state::Ref &) { return state::Service<LectureOpenRecorder>::borrowing(&recordView); })
            .with(lectureAccessMarkerProvider,
                [this](state::Ref &) { return state::Service<LectureOpenRecorder>::borrowing(&recordView); })
            .with(clipboardProvider, [this](state::Ref &) { return state::Service<Clipboard>::borrowing(&clipboard); })
            .with(detailPaneProvider, [](state::Ref &) {
                return new DetailPaneNotifier({ 360, false }, nullptr);
            });
        test::addSampleResults(overrides);
        if (moreOverrides)
            moreOverrides(overrides);
        ui = std::make_unique<ScreenWindow>(std::move(overrides));
        audio = ui->container.listen(audioProvider);
        if (before)
            before(*navigation());
        popped = router.push(QStringLiteral("/detail/") + kSampleLectureId, routeExtra);
        ui->engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
        ASSERT_TRUE(
            ui->load(QStringLiteral(R"(
            Item {
                id: root
                anchors.fill: parent
                property bool probeOn: false
                property int heard: 0
                // The screen's width while it is made; below zero, the window's.
                property real screenWidth: %2
                objectName: "root"
                %1 {
                    objectName: "screen"
                    width: root.screenWidth < 0 ? root.width : root.screenWidth
                    height: root.height
                    route: testRoute
                }
                // Hears the pane shortcut only where the screen leaves it to others.
                Shortcut {
                    sequence: "Ctrl+\\"
                    enabled: root.probeOn
                    onActivated: root.heard += 1
                }
            }
        )")
                         .arg(throughRoute ? QStringLiteral("DetailRoutePage") : QStringLiteral("LectureDetailScreen"))
                         .arg(madeWidth)
                         .toUtf8(),
                size));
        hand.show({ card });
        detail = qobject_cast<LectureDetailController *>(ui->find("lectureDetail"));
        ASSERT_TRUE(detail);
        ASSERT_TRUE(test::spinUntil([&] { return detail->content() == DetailContent::ready; }));
        // The folders' first answer comes while the test runs, never after its repository is gone.
        folderList = ui->container.listen(folderListProvider);
        ASSERT_TRUE(test::spinUntil([&] { return folderList->hasValue(); }));
    }

    NavigationNotifier *navigation() { return ui->container.read(navigationProvider); }
    LectureViewState view() { return navigation()->state().forLecture(kSampleLectureId); }
    DetailPaneNotifier *pane() { return ui->container.read(detailPaneProvider); }
    QQuickItem *pill(PhonePill which) { return ui->find(phonePillKey(which).toUtf8().constData()); }
    void ctrlBackslash() { QTest::keyClick(&ui->window, Qt::Key_Backslash, Qt::ControlModifier); }
    bool pagerOn(PhonePill page)
    {
        QQuickItem *pager = ui->find("phonePager");
        return pager && !pager->property("moving").toBool()
            && qAbs(pager->property("contentX").toDouble() - int(page) * pager->width()) < 1;
    }

    std::unique_ptr<test::SignedInLibrary> server;
    std::unique_ptr<LectureRepository> lectures;
    std::unique_ptr<FolderRepository> folders;
    ListParseLedger ledger;
    test::FakeAudioPlayers players;
    test::HandLectureList hand;
    test::FakeClipboard clipboard;
    router::Router router { detailRoutes() };
    /// What the screen's route carries; none unless a test sets it before `open`.
    QVariant routeExtra;
    /// What the screen's route is popped with, once `open` pushed it.
    std::optional<async::Future<QVariant>> popped;
    std::function<void(NavigationNotifier &)> before;
    /// What the lecture list says of the lecture; the sample's card unless a test changes it before `open`.
    Lecture card = sampleCard();
    /// The screen's width while `open` makes it; below zero, the window's. The test gives it the window's later by
    /// setting the root's `screenWidth` to -1.
    double madeWidth = -1;
    /// More services for the screen's run, added last.
    std::function<void(state::Overrides &)> moreOverrides;
    QStringList recorded;
    LectureOpenRecorder recordView = [this](const QString &lectureId) { recorded.append(lectureId); };
    std::unique_ptr<ScreenWindow> ui;
    state::Listener<AudioNotifier> audio;
    state::Listener<FolderListNotifier> folderList;
    LectureDetailController *detail = nullptr;
};

} // namespace tavoni::test
