/*
 * Loads the boot screens' QML from the built-in resources, hangs each in one shown 800x600 window
 * and checks texts, colour and size on items found by object name. A test calls show() to create
 * the view and textOf() to read a child's text. The failure texts are compared both with literals
 * and with the C++ functions that supply them, and the QML source is searched for copies of them.
 */
#include "app/navigation/app_routes.h"
#include "app/views/boot/plain_boot_failure.h"

#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace tavoni {
namespace {

class BootScreensTest : public ::testing::Test
{
protected:
    BootScreensTest()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(800, 600);
        window.show();
    }

    // The caller owns the item: setParentItem() makes the window its visual parent only. If
    // creation fails, the expectation reports the QML errors but the test goes on with null, so
    // callers must assert the result before using it.
    std::unique_ptr<QQuickItem> show(const QString &view, const QVariantMap &properties = {})
    {
        QQmlComponent component(&engine, appViewUrl(view));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (item)
            item->setParentItem(window.contentItem());
        return item;
    }

    // A child that is not found gives "<missing>", so the failure reads differently from a child
    // whose text is empty.
    static QString textOf(QQuickItem *in, const char *name)
    {
        auto *item = in->findChild<QQuickItem *>(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    QQmlEngine engine;
    QQuickWindow window;
};

TEST_F(BootScreensTest, TheBootFailureScreenNamesTheProblemWhatToDoAndTheSupportAddress)
{
    auto screen = show(QStringLiteral("views/boot/BootFailureScreen.qml"),
        { { QStringLiteral("supportEmail"), QStringLiteral("help@example.test") } });
    ASSERT_TRUE(screen);
    EXPECT_EQ(textOf(screen.get(), "bootFailureTitle"), QStringLiteral("앱을 시작하지 못했어요"));
    EXPECT_EQ(textOf(screen.get(), "bootFailureBody"),
        QStringLiteral("앱을 완전히 종료한 뒤 다시 열어주세요.\n"
                       "문제가 계속되면 help@example.test으로 문의해 주세요.\n"
                       "앱을 삭제하면 아직 올리지 않은 녹음이 사라질 수 있어요."));
    // It covers the whole window.
    EXPECT_TRUE(test::spinUntil([&] { return screen->width() == 800 && screen->height() == 600; }));
}

// The plain screen drawn when QML cannot load says the same: both read the texts from one place.
TEST_F(BootScreensTest, TheBootFailureScreenShowsTheTextsThePlainScreenDraws)
{
    const QString email = QStringLiteral("help@example.test");
    auto screen
        = show(QStringLiteral("views/boot/BootFailureScreen.qml"), { { QStringLiteral("supportEmail"), email } });
    ASSERT_TRUE(screen);
    EXPECT_EQ(textOf(screen.get(), "bootFailureTitle"), bootFailureTitle());
    EXPECT_EQ(textOf(screen.get(), "bootFailureBody"), bootFailureBody(email));

    // QFile does not open qrc: URLs, so the prefix becomes the ":" of a resource path.
    QFile source(appViewUrl(QStringLiteral("views/boot/BootFailureScreen.qml")).toString().replace("qrc:", ":"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << source.fileName().toStdString();
    const QString qml = QString::fromUtf8(source.readAll());
    // The address is filled in at run time, so the text before and after it is searched for
    // separately. Every string contains the empty one, so a blank line, or a line that starts or
    // ends with the address, would fail this check.
    for (const QString &line : (bootFailureTitle() + u'\n' + bootFailureBody(email)).split(u'\n'))
        for (const QString &part : line.split(email))
            EXPECT_FALSE(qml.contains(part.trimmed())) << "written again in the QML: " << part.toStdString();
}

TEST_F(BootScreensTest, TheBootSplashShowsTheLoadingTextOnItsBackground)
{
    auto splash = show(QStringLiteral("views/boot/BootSplashScreen.qml"));
    ASSERT_TRUE(splash);
    EXPECT_EQ(textOf(splash.get(), "bootSplashText"), QStringLiteral("불러오는 중..."));
    EXPECT_EQ(splash->property("color").value<QColor>(), QColor(0xFA, 0xFA, 0xFA));
    EXPECT_NE(splash->findChild<QQuickItem *>(QStringLiteral("bootSpinner")), nullptr);
}

} // namespace
} // namespace tavoni
