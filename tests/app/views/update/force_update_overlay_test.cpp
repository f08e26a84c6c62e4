#include "app/services/api/shell_api_adapters.h"
#include "app/shell/force_update_gate.h"
#include "app/shell/url_launcher.h"
#include "platform/http/request_failure.h"
#include "platform/state/provider_handle.h"
#include "tests/support/event_loop.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

extern void qml_register_types_Tavoni_App();

namespace tavoni {
namespace {

using test::drainEvents;

class ForceUpdateOverlayTest : public ::testing::Test
{
protected:
    ForceUpdateOverlayTest()
    {
        static const bool registered = [] {
            qml_register_types_Tavoni_App();
            return true;
        }();
        Q_UNUSED(registered);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        state::ProviderHandle::serve(engine, container);
    }
    ~ForceUpdateOverlayTest() override { root.reset(); }

    QQuickItem *load(const char *type)
    {
        QQmlComponent component(&engine);
        component.setData(
            QByteArray("import QtQuick\nimport Tavoni.App\nItem { width: 480; height: 320\n ") + type + " {}\n}\n",
            QUrl());
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        return root.get();
    }

    template<typename T = QQuickItem> T *find(const char *name) const
    {
        return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QString textOf(const char *name) const
    {
        QObject *item = find<QObject>(name);
        return item ? item->property("text").toString() : QStringLiteral("(missing)");
    }
    static void click(QObject *button) { QMetaObject::invokeMethod(button, "clicked"); }

    test::FakeSessionRecheckApi api;
    test::FakeUrlLauncher launcher;
    QQmlEngine engine;
    state::Container container {
        state::Overrides()
            .with(sessionRecheckProvider,
                [this](state::Ref &) { return state::Service<SessionRecheckApi>::borrowing(&api); })
            .with(
                urlLauncherProvider, [this](state::Ref &) { return state::Service<UrlLauncher>::borrowing(&launcher); })
    };
    std::unique_ptr<QQuickItem> root;
};

TEST_F(ForceUpdateOverlayTest, TheUpdateScreenCoversTheAppWhileTheGateHolds)
{
    ForceUpdateGate &gate = *container.read(forceUpdateGateProvider);
    ASSERT_TRUE(load("ForceUpdateOverlay"));
    EXPECT_EQ(find("forceUpdateScreen"), nullptr);

    gate.activate(QStringLiteral("https://store.example/app"));
    ASSERT_NE(find("forceUpdateScreen"), nullptr);
    EXPECT_EQ(textOf("forceUpdateTitle"), QStringLiteral("새로운 버전이 나왔어요"));
    EXPECT_EQ(
        textOf("forceUpdateBody"), QStringLiteral("더 나은 사용 경험을 위해 앱을 최신 버전으로 업데이트해주세요."));
    EXPECT_EQ(textOf("downloadButton"), QStringLiteral("새 버전 내려받기"));
    EXPECT_EQ(textOf("confirmUpdatedButton"), QStringLiteral("업데이트를 마쳤어요"));
    EXPECT_FALSE(find("forceUpdateMessage")->isVisible());

    click(find<QObject>("downloadButton"));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(launcher.opened.first().path().endsWith(QStringLiteral("/download/linux")));

    click(find<QObject>("confirmUpdatedButton"));
    EXPECT_FALSE(find("confirmUpdatedButton")->isEnabled());
    EXPECT_TRUE(find<QObject>("confirmSpinner")->property("running").toBool());
    api.calls.failLast(std::make_exception_ptr(
        http::RequestFailure(http::RequestFailure::Kind::ConnectionError, QStringLiteral("offline"))));
    drainEvents();
    EXPECT_EQ(textOf("forceUpdateMessage"), QStringLiteral("연결을 확인해주세요."));

    gate.activate(std::nullopt); // replaced: the same screen keeps its message
    EXPECT_EQ(textOf("forceUpdateMessage"), QStringLiteral("연결을 확인해주세요."));

    gate.holdWhileRecording(QStringLiteral("screen"), true);
    drainEvents();
    EXPECT_EQ(find("forceUpdateScreen"), nullptr) << "a live recording is never covered";
    gate.holdWhileRecording(QStringLiteral("screen"), false);
    ASSERT_NE(find("forceUpdateScreen"), nullptr);
    EXPECT_EQ(textOf("forceUpdateMessage"), QString()) << "a new screen after the recording";

    click(find<QObject>("confirmUpdatedButton"));
    api.calls.answerLast({});
    drainEvents();
    EXPECT_FALSE(gate.shown());
    EXPECT_EQ(find("forceUpdateScreen"), nullptr);
}

} // namespace
} // namespace tavoni
