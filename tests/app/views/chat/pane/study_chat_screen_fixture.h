#pragma once

// The chat pane on screen against the fake backend's chat routes: in a lecture's detail screen, or alone for one
// unified conversation, in an offscreen window, with the real chat service, store and sender over the chat bed.

#include "app/providers/chat/chat_providers.h"
#include "app/providers/chat/suggested_questions.h"
#include "app/providers/chat/unified_chat_ops.h"
#include "app/providers/intro_tour_notifier.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/views/chat/pane/study_chat_controller.h"
#include "tests/app/views/detail/detail_screen_fixture.h"
#include "tests/support/chat_test_bed.h"
#include "tests/support/recording_neighbours.h"

#include <QInputMethodEvent>

namespace tavoni::test {

class StudyChatScreenTest : public ::testing::Test
{
protected:
    static inline const QString kLecture = QStringLiteral("lecture-cell");

    StudyChatScreenTest()
    {
        bed.library.addFolder(bed.user, { "f0", "강의함", true, 0, "2026-01-05T10:00:00Z" });
        lectures = std::make_unique<LectureRepository>(*bed.api, ledger);
        folders = std::make_unique<FolderRepository>(*bed.api, ledger, *lectures);
    }
    ~StudyChatScreenTest() override
    {
        if (unfollow)
            unfollow();
        folderList.reset();
        audio.reset();
        ui.reset();
        folders.reset();
        lectures.reset();
    }

    static Lecture card(const QString &id, const QString &title, std::optional<QString> folderId)
    {
        Lecture lecture = sampleCard();
        lecture.id = id;
        lecture.title = title;
        lecture.folderId = std::move(folderId);
        return lecture;
    }

    /// The run's services: the lecture screen's as its own tests give them, and the chat state over the bed.
    state::Overrides overrides()
    {
        state::Overrides made;
        players.addWithAudioTo(made);
        hand.addTo(made)
            .with(lectureRepositoryProvider, [this](state::Ref &) { return new LectureRepository(*bed.api, ledger); })
            .with(folderRepositoryProvider,
                [this](state::Ref &) { return state::Service<FolderRepository>::borrowing(folders.get()); })
            .with(lectureViewRecorderProvider,
                [this](state::Ref &) { return state::Service<LectureOpenRecorder>::borrowing(&recordView); })
            .with(lectureAccessMarkerProvider,
                [this](state::Ref &) { return state::Service<LectureOpenRecorder>::borrowing(&recordView); })
            .with(clipboardProvider, [this](state::Ref &) { return state::Service<Clipboard>::borrowing(&clipboard); })
            .with(detailPaneProvider,
                [](state::Ref &) {
                    return new DetailPaneNotifier({ 360, false }, nullptr);
                })
            .with(chatServiceFactoryProvider,
                [this](state::Ref &) {
                    return new state::Service<ChatServiceFactory>(
                        std::make_unique<ChatServiceFactory>([this]() -> std::unique_ptr<ChatService> {
                            return std::make_unique<ChatService>(
                                *bed.store, *bed.api, ledger, [] { return QStringLiteral("# 노트"); });
                        }));
                })
            .with(telemetryServicesProvider,
                [this](state::Ref &) { return state::Service<TelemetryServices>::borrowing(&telemetry); })
            .with(introTourCountersProvider,
                [this](state::Ref &) { return state::Service<IntroTourCounters>::borrowing(&tour); })
            .with(suggestedQuestionsProvider, [](state::Ref &, const QString &) {
                return loadedWith<SuggestedQuestionsNotifier>(
                    QStringList { QStringLiteral("세포 주기의 단계는?"), QStringLiteral("핵심만 3줄로 압축해줘") });
            });
        addSampleResults(made);
        return made;
    }

    /// Shows `qml` in a window of 1280×800 on the router's current page (`testRoute`), with the lectures listed.
    void show(const QByteArray &qml)
    {
        ui = std::make_unique<ScreenWindow>(overrides());
        audio = ui->container.listen(audioProvider);
        ui->engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
        ASSERT_TRUE(ui->load(qml, QSize(1280, 800)));
        hand.show(cards);
        folderList = ui->container.listen(folderListProvider);
        ASSERT_TRUE(spinUntil([&] { return folderList->hasValue(); }));
    }

    /// The lecture's detail screen with its chat on the study side.
    void openLecture()
    {
        router.pushPage(QStringLiteral("/detail/") + kLecture);
        show(R"(LectureDetailScreen { objectName: "screen"; anchors.fill: parent; route: testRoute })");
        ui->container.read(navigationProvider)->selectStudy(kLecture, StudySubTab::chat);
        auto *detail = qobject_cast<LectureDetailController *>(ui->find("lectureDetail"));
        ASSERT_TRUE(detail);
        ASSERT_TRUE(spinUntil([&] { return detail->content() == DetailContent::ready; }));
        findPane();
    }

    /// A pane of its own for the unified conversation `id`, followed and opened new in scope "all" as the
    /// unified screen does.
    void openUnified(const QString &id)
    {
        router.pushPage(QStringLiteral("/dashboard"));
        show(QStringLiteral(R"(Rectangle { anchors.fill: parent; color: "white"
                StudyChat { x: 246; width: 788; height: parent.height; unifiedId: "%1"; route: testRoute } })")
                 .arg(id)
                 .toUtf8());
        unfollow = chat().unified().follow(id);
        chat().unified().openNew(id, ChatScope::all());
        findPane();
    }

    void findPane()
    {
        QQuickItem *pane = ui->find("studyChat");
        ASSERT_TRUE(pane);
        controller = pane->property("controller").value<StudyChatController *>();
        ASSERT_TRUE(controller);
    }

    ChatNotifier &chat() { return *ui->container.read(chatProvider); }

    /// Types `text` into the chat's field as an input method commits it, and presses Enter.
    void ask(const QString &text)
    {
        ui->click(ui->find("chatInput"));
        QQuickItem *focused = ui->window.activeFocusItem();
        ASSERT_TRUE(focused);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(focused, &commit);
        drainEvents();
        EXPECT_EQ(controller->fieldText(), text);
        ui->press(Qt::Key_Return);
    }

    /// The newest row of the list.
    ChatBubble newest() const { return controller->rows().isEmpty() ? ChatBubble {} : controller->rows().first(); }

    /// The visible item `name` whose `property` reads `text`.
    QQuickItem *shown(const char *name, const QString &text, const char *property = "text") const
    {
        for (QQuickItem *item : ui->findAllVisible(name)) {
            if (item->property(property).toString() == text)
                return item;
        }
        return nullptr;
    }

    /// The item lies wholly inside the window and inside the chat's list.
    bool insideList(const QQuickItem *item) const
    {
        const QQuickItem *list = ui->find("chatMessages");
        if (!item || !list)
            return false;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRectF frame = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        return frame.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box);
    }

    /// How often recovery asked the server how a question fares.
    std::size_t stateRequests() const
    {
        std::size_t asked = 0;
        for (const fakebackend::RecordedRequest &request : bed.backend.requests())
            asked += request.method == "GET" && request.path.rfind("/api/v1/chat/questions/", 0) == 0 ? 1 : 0;
        return asked;
    }

    // Made first, so that the bed's hand-moved time is the one the run reads; the list runs on its own time.
    HandLectureList hand;
    ChatTestBed bed;
    ListParseLedger ledger;
    std::unique_ptr<LectureRepository> lectures;
    std::unique_ptr<FolderRepository> folders;
    FakeAudioPlayers players;
    FakeClipboard clipboard;
    test::NeighbourJournal telemetryJournal;
    test::RecordingTelemetry telemetry { telemetryJournal };
    IntroTourNotifier tour;
    LectureOpenRecorder recordView = [](const QString &) {};
    router::Router router { detailRoutes() };
    QList<Lecture> cards { card(kLecture, QStringLiteral("세포 분열의 원리"), QStringLiteral("f0")),
        card(QStringLiteral("lecture-gene"), QStringLiteral("유전의 기초"), QStringLiteral("f0")),
        card(QStringLiteral("lecture-leaf"), QStringLiteral("광합성과 호흡"), std::nullopt) };
    std::unique_ptr<ScreenWindow> ui;
    state::Listener<AudioNotifier> audio;
    state::Listener<FolderListNotifier> folderList;
    std::function<void()> unfollow;
    StudyChatController *controller = nullptr;
};

} // namespace tavoni::test
