/*
 * Shows the boot failure once with the QML files present and once with them out of reach, and
 * expects the same title and body both times. Each pass builds its own engine, window and screens
 * object, calls `showBootFailure` and looks at the item that ended up in the window. The item's
 * type tells which way was taken: `PlainBootFailure` is the fallback written in C++, anything else
 * is the QML screen, read through its object names.
 */
#include "app/startup/window_startup_screens.h"
#include "app/views/boot/plain_boot_failure.h"
#include "platform/log/log.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/support/event_loop.h"
#include "tests/support/idle_neighbours.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavoni {
namespace {

// The screens object requires these checks, but this test never resumes the app, so they can be
// empty.
class NoResumeChecks final : public ResumeSignInChecks
{
public:
    void checkAuthenticatingWatchdogOnResume() override { }
    void recheckConsentIfUnconfirmed() override { }
};

// An install whose QML files are missing: every file the engine asks for is not there.
class MissingFiles final : public QQmlAbstractUrlInterceptor
{
public:
    // For example, `qrc:/a/B.qml` becomes `qrc:/missing/a/B.qml`. Addresses with another scheme
    // pass unchanged.
    QUrl intercept(const QUrl &url, DataType) override
    {
        return url.scheme() == QLatin1String("qrc") ? QUrl(QStringLiteral("qrc:/missing") + url.path()) : url;
    }
};

// A missing item gives a marker text with its name, so a failed comparison says which object was
// not found.
QString textOf(const QQuickItem *screen, const char *name)
{
    const auto *item = screen->findChild<QQuickItem *>(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

TEST(WindowStartupScreens, TheBootFailureSaysTheSameWhetherItsScreenLoadsOrNot)
{
    const QString body = QStringLiteral("앱을 완전히 종료한 뒤 다시 열어주세요.\n"
                                        "문제가 계속되면 help@example.test으로 문의해 주세요.\n"
                                        "앱을 삭제하면 아직 올리지 않은 녹음이 사라질 수 있어요.");
    // The engine caches what it has loaded, so sharing one between the passes could hide the
    // missing files from the second.
    for (const bool qmlBroken : { false, true }) {
        SCOPED_TRACE(qmlBroken ? "an install without its QML files" : "a whole install");
        QStringList lines;
        log::setSink([&](const QString &line) { lines << line; });
        QQmlEngine engine;
        MissingFiles missing;
        if (qmlBroken)
            engine.addUrlInterceptor(&missing);
        QQuickWindow window;
        window.resize(800, 600);
        window.show();
        AuthStateRelay auth;
        ManualAppLifecycle lifecycle;
        test::IdleNeighbours standIns;
        NoResumeChecks checks;
        WindowStartupScreens screens({ engine, window, auth, lifecycle, { standIns, standIns, standIns, checks },
            QStringLiteral("help@example.test") });

        screens.showBootFailure();
        QQuickItem *shown = screens.current();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->parentItem(), window.contentItem());
        // The size may follow the window only after events have run, so it is waited for.
        EXPECT_TRUE(test::spinUntil([&] { return shown->size() == QSizeF(800, 600); })) << "it fills the window";
        // Each branch also checks `qmlBroken`, so a fallback in a whole install fails the test,
        // and so does a QML screen in a broken one.
        if (auto *plain = qobject_cast<PlainBootFailure *>(shown)) {
            EXPECT_TRUE(qmlBroken) << "the QML screen comes first";
            EXPECT_EQ(plain->title(), QStringLiteral("앱을 시작하지 못했어요"));
            EXPECT_EQ(plain->body(), body);
            // `value(0)` gives an empty string when nothing was logged, which fails the check
            // without reading past the end of the list.
            EXPECT_TRUE(lines.value(0).startsWith(QStringLiteral("[main] 화면을 만들지 못했어요")))
                << lines.value(0).toStdString();
        } else {
            EXPECT_FALSE(qmlBroken) << "a screen that cannot load is never shown half made";
            EXPECT_EQ(textOf(shown, "bootFailureTitle"), QStringLiteral("앱을 시작하지 못했어요"));
            EXPECT_EQ(textOf(shown, "bootFailureBody"), body);
        }
        // The sink refers to the `lines` of this pass, which end with it.
        log::setSink({});
    }
}

} // namespace
} // namespace tavoni
