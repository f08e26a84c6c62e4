#include "app/theme/app_fonts.h"
#include "app/theme/app_icons.h"
#include "app/theme/app_motion.h"
#include "app/theme/reading_stores.h"
#include "app/theme/reduced_motion_source.h"
#include "platform/log/log.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRawFont>
#include <QTemporaryDir>

#include <memory>

extern void qml_register_types_Tavoni_App();

namespace tavoni {
namespace {

using test::drainEvents;
using test::spinUntil;

bool bundledFontsPresent()
{
    return !QDir(AppFonts::bundledFolder() + QStringLiteral("/text")).entryList(QDir::Files).isEmpty();
}

class ThemeQmlTest : public ::testing::Test
{
protected:
    ThemeQmlTest()
    {
        static const bool registered = [] {
            qml_register_types_Tavoni_App();
            return true;
        }();
        Q_UNUSED(registered);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppMotion::instance().setSource(&desktop);
    }
    ~ThemeQmlTest() override
    {
        root.reset();
        AppMotion::instance().setSource(nullptr);
        ReadingScaleStore::instance().select(ReadingScale::p100);
    }

    QQuickItem *load(const QByteArray &body)
    {
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Tavoni.App\nItem { width: 400; height: 300\n" + body + "\n}\n", QUrl());
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        return root.get();
    }
    template<typename T = QQuickItem> T *find(const char *name) const
    {
        return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QFont fontOf(const char *name) const
    {
        QObject *item = find<QObject>(name);
        return item ? item->property("font").value<QFont>() : QFont();
    }

    ManualReducedMotion desktop;
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> root;
};

TEST_F(ThemeQmlTest, TextStylesResolveToTheRegisteredFamilies)
{
    // Without them the app falls back to other fonts; a build that lacks them is incomplete, not exempt.
    ASSERT_TRUE(bundledFontsPresent()) << "no fonts beside the app library; scripts/setup fetches them";
    ASSERT_TRUE(load(R"(
        Text { objectName: "body"; text: "한국어 본문"; font: AppTypography.bodyMedium.font
               lineHeightMode: AppTypography.bodyMedium.lineHeightMode
               lineHeight: AppTypography.bodyMedium.qmlLineHeight }
        Text { objectName: "mark"; text: "Tavoni"; font.family: AppTheme.wordMarkFamily }
        Text { objectName: "icon"; text: AppIcons.alert; font.family: AppIcons.family }
    )"));
    ASSERT_TRUE(AppFonts::textFontLoaded());

    const QFont body = fontOf("body");
    EXPECT_EQ(body.family(), AppFonts::textFamily());
    EXPECT_EQ(QFontInfo(body).family(), AppFonts::textFamily());
    EXPECT_EQ(body.pixelSize(), 14);
    EXPECT_EQ(find<QObject>("body")->property("lineHeight").toDouble(), 21);
    EXPECT_NE(AppFonts::wordMarkFamily(), AppFonts::textFamily());
    EXPECT_EQ(QFontInfo(fontOf("mark")).family(), AppFonts::wordMarkFamily());
    EXPECT_EQ(QFontInfo(fontOf("icon")).family(), AppFonts::iconFamily());
}

TEST_F(ThemeQmlTest, MissingFontsFallBackAndAreLogged)
{
    QStringList lines;
    log::setSink([&](const QString &line) { lines << line; });
    QTemporaryDir empty;

    AppFonts::registerFrom(empty.path());

    EXPECT_FALSE(AppFonts::textFontLoaded());
    EXPECT_FALSE(AppFonts::textFamily().isEmpty());
    EXPECT_EQ(AppFonts::wordMarkFamily(), AppFonts::textFamily());
    EXPECT_TRUE(AppFonts::iconFamily().isEmpty());
    EXPECT_EQ(lines.size(), 3);
    log::setSink({});
    AppFonts::registerFrom(AppFonts::bundledFolder());
}

TEST_F(ThemeQmlTest, TheAppleLogoIsAWhiteSilhouette)
{
    QImage logo(QStringLiteral(":/tavoni/theme/apple_logo.svg"));
    ASSERT_FALSE(logo.isNull()) << "the SVG image plugin is missing";
    EXPECT_EQ(logo.pixelColor(12, 14), QColor(Qt::white));
    EXPECT_EQ(logo.pixelColor(1, 1).alpha(), 0);
}

TEST_F(ThemeQmlTest, EveryIconRoleHasAGlyphInTheIconFont)
{
    ASSERT_FALSE(AppFonts::iconFamily().isEmpty()) << "no icon font installed; scripts/setup installs it";
    QFont font(AppFonts::iconFamily());
    font.setPixelSize(24);
    const QRawFont raw = QRawFont::fromFont(font);
    const IconRole roles[]
        = { IconRole::alert, IconRole::warning, IconRole::success, IconRole::notice, IconRole::edit, IconRole::copy,
              IconRole::check, IconRole::ticked, IconRole::unticked, IconRole::expanded, IconRole::collapsed };
    for (IconRole role : roles)
        EXPECT_TRUE(raw.supportsCharacter(uint(iconCodePoint(role)))) << int(role);
}

TEST_F(ThemeQmlTest, ReadingTextFollowsTheReadingScaleExceptDocumentRoles)
{
    ASSERT_TRUE(load(R"(
        Text { objectName: "body"; font: ReadingTypography.scaledStyle("body", ReadingScaleStore.factor).font }
        Text { objectName: "document"
               font: ReadingTypography.scaledStyle("documentBody", ReadingScaleStore.factor).font }
    )"));
    EXPECT_EQ(fontOf("body").pixelSize(), 17);

    ReadingScaleStore::instance().select(ReadingScale::p120);

    EXPECT_EQ(fontOf("body").pixelSize(), 20);
    EXPECT_EQ(fontOf("document").pixelSize(), 14);
}

class PageStackTest : public ThemeQmlTest
{
protected:
    QObject *stack() const { return find<QObject>("stack"); }
    QQuickItem *push(const char *name)
    {
        QVariant pushed;
        QMetaObject::invokeMethod(root.get(), "pushPage", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, name));
        return qobject_cast<QQuickItem *>(pushed.value<QObject *>());
    }
    bool busy() const { return stack()->property("busy").toBool(); }

    void loadStack()
    {
        ASSERT_TRUE(load(R"(
            id: root
            function pushPage(name) { return stack.push(page, { objectName: name }) }
            function popPage() { stack.pop() }
            Component { id: page; Rectangle { color: "white" } }
            AppStackView { id: stack; objectName: "stack"; anchors.fill: parent }
        )"));
    }
};

TEST_F(PageStackTest, APushedPageFadesInOverThePageBeneath)
{
    loadStack();
    QQuickItem *first = push("first");
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));

    QQuickItem *second = push("second");
    drainEvents();

    EXPECT_TRUE(busy());
    EXPECT_LT(second->opacity(), 1.0);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->opacity(), 1.0);
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));
    EXPECT_EQ(second->opacity(), 1.0);
    EXPECT_FALSE(first->isVisible());
}

TEST_F(PageStackTest, AClosingPageFadesOutOverThePageItUncovers)
{
    loadStack();
    QQuickItem *first = push("first");
    push("second");
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));

    QMetaObject::invokeMethod(root.get(), "popPage");
    drainEvents();

    EXPECT_TRUE(busy());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->opacity(), 1.0);
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));
}

TEST_F(PageStackTest, UnderReducedMotionPagesShowAndGoAtOnce)
{
    desktop.set(true);
    loadStack();
    QQuickItem *first = push("first");
    QQuickItem *second = push("second");
    drainEvents();

    EXPECT_FALSE(busy());
    EXPECT_EQ(second->opacity(), 1.0);
    EXPECT_FALSE(first->isVisible());

    QMetaObject::invokeMethod(root.get(), "popPage");
    drainEvents();

    EXPECT_FALSE(busy());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(stack()->property("depth").toInt(), 1);
}

TEST_F(PageStackTest, ReducedMotionTurnedOnWhileRunningStopsTheFadesFromTheNextPageOn)
{
    loadStack();
    push("first");
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));

    desktop.set(true);
    QQuickItem *second = push("second");
    drainEvents();

    EXPECT_FALSE(busy());
    EXPECT_EQ(second->opacity(), 1.0);
}

} // namespace
} // namespace tavoni
