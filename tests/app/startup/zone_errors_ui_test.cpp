// The places where QML calls into the app, each failing once in a window of its own: the failure becomes a
// "[ZoneError] " line, and the process and the screen go on.

#include "app/services/api/shell_api_adapters.h"
#include "app/shell/error_presenter.h"
#include "app/shell/force_update_gate.h"
#include "app/shell/url_launcher.h"
#include "app/startup/error_hooks.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/provider_handle.h"
#include "tests/support/qt_printers.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>
#include <stdexcept>

// Declared at global scope because the function lives there; inside `tavoni` this would name a
// different one. Calling it explicitly also keeps the linker from leaving the module's type
// registration out.
extern void qml_register_types_Tavoni_App();

namespace tavoni {
namespace {

// Counts before it throws, so failed attempts are included and a test can see that a second press
// got through.
class ThrowingUrlLauncher final : public UrlLauncher
{
public:
    bool openExternal(const QUrl &) override
    {
        ++calls;
        throw std::runtime_error("no browser to open");
    }
    int calls = 0;
};

// Loads one QML component at a time over real providers, with `launcher` and `api` lent to the
// container. They are declared before it and so outlive it; `root` comes last, as its items use
// both the engine and the container.
class ZoneErrorsUiTest : public ::testing::Test
{
protected:
    ZoneErrorsUiTest()
    {
        // A function-local static runs once per process, while the fixture is built anew for each
        // test.
        static const bool registered = [] {
            qml_register_types_Tavoni_App();
            return true;
        }();
        Q_UNUSED(registered);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Must come before any `load`, since the QML side reaches its providers through the
        // engine.
        state::ProviderHandle::serve(engine, container);
        log::setSink([this](const QString &line) { lines << line; });
        installZoneErrorHandler();
    }
    ~ZoneErrorsUiTest() override
    {
        // The items go first, while engine and container still exist. Then the error sink is
        // removed before the log sink, so no late failure can be written to `lines` after the
        // fixture has gone.
        root.reset();
        async::setErrorSink({});
        log::setSink({});
    }

    // Wraps the type in a 480 by 320 item, since an overlay alone would have no area to fill.
    // `create` leaves ownership with the caller, so `root` takes it and drops the item loaded
    // before. On a QML error the result is null and the test fails with the component's message.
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
    QQuickItem *find(const char *name) const
    {
        return root ? root->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }
    // A press as QML's own button delivers it: its `clicked` handler calls into the app.
    void click(const char *name)
    {
        QQuickItem *button = find(name);
        ASSERT_NE(button, nullptr) << name;
        // The signal is emitted on this thread and its handlers run before the call returns, so
        // tests can check the outcome without waiting. With no such button, the assertion leaves
        // only this helper and the test itself continues.
        QMetaObject::invokeMethod(button, "clicked");
    }

    QStringList lines;
    ThrowingUrlLauncher launcher;
    test::FakeSessionRecheckApi api;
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

TEST_F(ZoneErrorsUiTest, AFailingSnackBarActionIsLoggedAndTheNextBarStillWorks)
{
    ASSERT_TRUE(load("SnackBarOverlay"));
    QObject screen(&engine);
    ErrorPresenter::show(&screen, QStringLiteral("올리지 못했어요"), QStringLiteral("다시 시도"),
        [] { throw std::runtime_error("retry broke"); });

    click("snackBarAction");
    // Comparing the whole list means that the failure was logged exactly once, with its origin in
    // brackets before the exception's text.
    EXPECT_EQ(lines, QStringList { QStringLiteral("[ZoneError] [SnackBar] retry broke") });
    EXPECT_FALSE(find("snackBar")->isVisible()) << "the bar went as for any pressed action";

    // A second bar shows that the throw did not leave the overlay stuck: it can still show a
    // message and run its action.
    int retried = 0;
    ErrorPresenter::show(&screen, QStringLiteral("올리지 못했어요"), QStringLiteral("다시 시도"), [&] { ++retried; });
    click("snackBarAction");
    EXPECT_EQ(retried, 1);
}

TEST_F(ZoneErrorsUiTest, AFailingMethodCalledFromQmlIsLoggedAndTheScreenStaysUsable)
{
    // Activated before loading, so that the overlay has its screen and buttons to find.
    container.read(forceUpdateGateProvider)->activate(std::nullopt);
    ASSERT_TRUE(load("ForceUpdateOverlay"));

    click("downloadButton");
    EXPECT_EQ(lines, QStringList { QStringLiteral("[ZoneError] [ForceUpdate] no browser to open") });

    ASSERT_NE(find("forceUpdateScreen"), nullptr) << "the screen stays";
    // The launcher throws again here. A count of 2 shows that the button still works after its
    // first failure.
    click("downloadButton");
    click("confirmUpdatedButton");
    EXPECT_EQ(launcher.calls, 2);
    EXPECT_EQ(api.calls.count(), 1) << "the other button still asks the backend";
}

} // namespace
} // namespace tavoni
