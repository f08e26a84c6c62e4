#include "app/startup/screen_release.h"
#include "platform/router/router.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

router::RouterConfig releaseRoutes()
{
    router::RouterConfig config;
    config.routes = { { QStringLiteral("/dashboard"), QStringLiteral("dashboard"), QUrl() },
        { QStringLiteral("/detail/:id"), QStringLiteral("detail"), QUrl() } };
    config.notFound = { QString(), QStringLiteral("notFound"), QUrl() };
    config.initialLocation = QStringLiteral("/dashboard");
    config.homeLocation = QStringLiteral("/dashboard");
    return config;
}

// Opening a screen keeps everything; leaving one, by back or by a whole new stack, releases once the leaving
// settled, once for a burst of leaves.
TEST(ScreenRelease, LeavingAScreenReleasesOnceAfterItSettledAndOpeningOneReleasesNothing)
{
    router::Router router(releaseRoutes());
    int releases = 0;
    ScreenRelease release(
        router, [&] { ++releases; }, 20ms);

    router.push(QStringLiteral("/detail/a"));
    test::spinUntil([] { return false; }, 100ms);
    EXPECT_EQ(releases, 0);

    router.pop();
    router.push(QStringLiteral("/detail/b"));
    router.go(QStringLiteral("/dashboard"));
    EXPECT_EQ(releases, 0);
    EXPECT_TRUE(test::spinUntil([&] { return releases > 0; }));
    test::spinUntil([] { return false; }, 100ms);
    EXPECT_EQ(releases, 1);
}

// A page is made from a component its script made and let go with the page; once the page is left, the release
// drops its compiled QML, so the next opening reads the file again.
TEST(ScreenRelease, ALeftScreensCompiledQmlGoesOnceTheComponentsItsScriptMadeAreDeleted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Page.qml"));
    const auto writePage = [&](const QByteArray &word, const QDateTime &modified) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("import QtQml\nQtObject { property string word: \"" + word + "\" }\n");
        file.close();
        // A changed time as well as a changed text, so no cache on disk mistakes the new file for the old.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const QDateTime now = QDateTime::currentDateTime();
    writePage("first", now.addSecs(-60));
    const QUrl url = QUrl::fromLocalFile(path);

    QQmlEngine engine;
    QJSValue open = engine.evaluate(
        QStringLiteral("(function (url) { const view = Qt.createComponent(url); const page = view.createObject(null);"
                       " const word = page.word; page.destroy(); return word; })"));
    ASSERT_EQ(open.call({ url.toString() }).toString(), QStringLiteral("first"));
    test::drainEvents();

    // Run as the release runs in the app: from a handler of the running event loop, which then goes on to the
    // deletes and calls the handler queued.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        releaseLeftScreens(engine);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();

    writePage("second", now);
    QQmlComponent again(&engine, url);
    std::unique_ptr<QObject> page(again.create());
    ASSERT_TRUE(page) << again.errorString().toStdString();
    EXPECT_EQ(page->property("word").toString(), QStringLiteral("second"));
}

} // namespace
} // namespace tavoni
