#pragma once

#include "app/providers/chat/suggested_questions.h"
#include "app/views/chat/pane/study_chat_controller.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "tests/app/providers/chat/chat_notifier_fixture.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/support/qml_scene.h"

#include <QQmlContext>
#include <QSignalSpy>

namespace tavoni::test {

inline router::RouterConfig studyChatRoutes()
{
    router::RouterConfig config;
    const QUrl page(QStringLiteral("data:text/plain,"));
    config.routes = { { QStringLiteral("/detail/:lectureId"), QStringLiteral("detail"), page },
        { QStringLiteral("/settings"), QStringLiteral("settings"), page } };
    config.initialLocation = QStringLiteral("/detail/L1");
    config.homeLocation = QStringLiteral("/detail/L1");
    return config;
}

/// The chat pane's controller in a QML scene of its own, over the chat state on fake chat services, on a page of a
/// real router, with frames drawn by hand and the lecture's suggestions given by the test.
class StudyChatTest : public ChatNotifierTest
{
protected:
    StudyChatTest()
    {
        state::Overrides overrides = chatOverrides();
        overrides.install(frameSchedulerProvider,
            [this](state::Ref &) { return state::Service<FrameScheduler>::borrowing(&frames); });
        overrides.install(suggestedQuestionsProvider, [this](state::Ref &, const QString &) {
            auto *notifier = new SuggestedQuestionsNotifier;
            notifier->start(given(suggestions));
            return notifier;
        });
        scene = std::make_unique<QmlScene>(std::move(overrides));
        run = &scene->container;
    }
    ~StudyChatTest() override
    {
        scene.reset();
        run = nullptr;
    }

    /// Makes the controller for `inputs` (QML property lines) on the router's current page.
    StudyChatController *make(const QByteArray &inputs)
    {
        scene->engine.rootContext()->setContextProperty(QStringLiteral("testRoute"), router.top());
        scene->load("Item { id: host; anchors.fill: parent\n StudyChatController { objectName: \"pane\"; pane: host; "
                    "route: testRoute\n"
            + inputs + "\n} }");
        controller = scene->find<StudyChatController>("pane");
        EXPECT_TRUE(controller);
        QObject::connect(controller, &StudyChatController::writeField, controller,
            [this](const QString &text) { written.append(text); });
        QObject::connect(controller, &StudyChatController::scrollToLatest, controller,
            [this](bool animated) { scrolls.append(animated); });
        return controller;
    }
    /// Lets queued work, timers and frames run.
    void settleAll()
    {
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
        settle();
        frames.pump();
        settle();
    }
    void type(const QString &text) { controller->fieldEdited(text); }

    static QCoro::Task<std::optional<QStringList>> given(QStringList questions) { co_return questions; }

    ManualFrameScheduler frames;
    router::Router router { studyChatRoutes() };
    QStringList suggestions;
    std::unique_ptr<QmlScene> scene;
    StudyChatController *controller = nullptr;
    QStringList written;
    QList<bool> scrolls;
};

} // namespace tavoni::test
