/*
 * Loads small QML scenes to see what the theme looks like from inside QML: which fonts are really
 * used, how text follows the reading scale, how pages fade, and which container the singletons
 * come from. A scene owns a container and an engine; tests change settings through the container
 * or a hand-driven desktop source and then read properties of the loaded items. Fonts and the log
 * sink are shared by the whole process, so a test that replaces them puts them back. Page tests
 * depend on the event loop: a transition has to be started by draining events and awaited before
 * the next step.
 */
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/app_icons.h"
#include "app/theme/app_motion.h"
#include "app/theme/app_theme.h"
#include "app/theme/app_typography.h"
#include "app/theme/reading_notifiers.h"
#include "app/theme/reading_stores.h"
#include "app/theme/reading_typography.h"
#include "app/theme/reduced_motion_source.h"
#include "app/widgets/app_contrast.h"
#include "platform/log/log.h"
#include "tests/doubles/manual_reduced_motion.h"
#include "tests/support/event_loop.h"
#include "tests/support/qml_scene.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QRawFont>
#include <QTemporaryDir>

#include <functional>

namespace tavoni {
namespace {

using test::drainEvents;
using test::spinUntil;

// A folder that does not exist lists no files either, so it counts as missing fonts.
bool bundledFontsPresent()
{
    return !QDir(AppFonts::bundledFolder() + QStringLiteral("/text")).entryList(QDir::Files).isEmpty();
}

class ThemeQmlTest : public ::testing::Test
{
protected:
    // Replaces the motion source before a scene is loaded, so the settings of the machine running
    // the tests cannot decide whether pages fade.
    ThemeQmlTest() { qml.container.read(appMotionProvider)->setSource(&desktop); }

    QQuickItem *load(const QByteArray &body) { return qml.load(body, QSize(400, 300)); }
    template<typename T = QQuickItem> T *find(const char *name) const { return qml.find<T>(name); }
    // An unknown name gives a default QFont instead of a crash, and the comparison in the test
    // then fails.
    QFont fontOf(const char *name) const
    {
        QObject *item = find<QObject>(name);
        return item ? item->property("font").value<QFont>() : QFont();
    }

    // Declared before the scene so that it is destroyed after it: the AppMotion in the scene's
    // container is given a pointer to this object.
    ManualReducedMotion desktop;
    test::QmlScene qml;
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
    // QFont repeats the family that was asked for, while QFontInfo tells which one was actually
    // matched. Only the second shows that the font is usable.
    EXPECT_EQ(QFontInfo(body).family(), AppFonts::textFamily());
    EXPECT_EQ(body.pixelSize(), 14);
    // The line height reaches QML in pixels: 21 for a size of 14, a ratio of 1.5.
    EXPECT_EQ(find<QObject>("body")->property("lineHeight").toDouble(), 21);
    EXPECT_NE(AppFonts::wordMarkFamily(), AppFonts::textFamily());
    EXPECT_EQ(QFontInfo(fontOf("mark")).family(), AppFonts::wordMarkFamily());
    EXPECT_EQ(QFontInfo(fontOf("icon")).family(), AppFonts::iconFamily());
}

TEST_F(ThemeQmlTest, TextThatNamesNoFamilyIsInTheTextFont)
{
    ASSERT_TRUE(bundledFontsPresent()) << "no fonts beside the app library; scripts/setup fetches them";
    // The scene names no theme type, so the fonts are registered here instead of relying on one to
    // do it.
    AppFonts::ensureRegistered();
    ASSERT_TRUE(load(R"(Text { objectName: "plain"; text: "로그인 정보를 저장하지 못했어요" })"));
    EXPECT_EQ(QFontInfo(fontOf("plain")).family(), AppFonts::textFamily());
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
    // The sink refers to the local list and the registered fonts are shared with later tests, so
    // both are restored before returning. The checks above are EXPECT and not ASSERT, so a failure
    // does not skip these lines.
    log::setSink({});
    AppFonts::registerFrom(AppFonts::bundledFolder());
}

TEST_F(ThemeQmlTest, TheAppleLogoIsAWhiteSilhouette)
{
    QImage logo(QStringLiteral(":/tavoni/theme/apple_logo.svg"));
    ASSERT_FALSE(logo.isNull()) << "the SVG image plugin is missing";
    // One pixel inside the shape must be white and one near the corner fully transparent, which
    // tells a silhouette from a white square.
    EXPECT_EQ(logo.pixelColor(12, 14), QColor(Qt::white));
    EXPECT_EQ(logo.pixelColor(1, 1).alpha(), 0);
}

TEST_F(ThemeQmlTest, EveryIconRoleHasAGlyphInTheIconFont)
{
    ASSERT_FALSE(AppFonts::iconFamily().isEmpty()) << "no icon font installed; scripts/setup installs it";
    QFont font(AppFonts::iconFamily());
    font.setPixelSize(24);
    // A raw font stands for one physical font. Unlike text drawn with QFont, it does not borrow
    // missing glyphs from other families, so a gap in the icon font is found.
    const QRawFont raw = QRawFont::fromFont(font);
    // Every role from the first to the last one declared.
    for (int value = int(IconRole::alert); value <= int(IconRole::unpin); ++value) {
        // This works while the values run without gaps from alert to unpin. A role declared
        // outside that range would not be tried.
        const auto role = IconRole(value);
        EXPECT_TRUE(raw.supportsCharacter(uint(iconCodePoint(role)))) << value;
    }
}

TEST_F(ThemeQmlTest, ReadingTextFollowsTheReadingScaleExceptDocumentRoles)
{
    ASSERT_TRUE(load(R"(
        Text { objectName: "body"; font: ReadingTypography.scaledStyle("body", ReadingScaleStore.factor).font }
        Text { objectName: "document"
               font: ReadingTypography.scaledStyle("documentBody", ReadingScaleStore.factor).font }
    )"));
    EXPECT_EQ(fontOf("body").pixelSize(), 17);

    // Selected after loading: the bindings read ReadingScaleStore.factor and must update by
    // themselves.
    qml.container.read(readingScaleStoreProvider)->select(ReadingScale::p120);

    // 17 * 1.2 is 20.4, which becomes a whole pixel size of 20. The document text would have grown
    // from 14 to 16 if it followed the scale.
    EXPECT_EQ(fontOf("body").pixelSize(), 20);
    EXPECT_EQ(fontOf("document").pixelSize(), 14);
}

// Puts an AppStackView into the scene and drives it through two functions on the root item, so
// pages are pushed and popped from QML, as in the app. The busy property tells whether a
// transition is running.
class PageStackTest : public ThemeQmlTest
{
protected:
    QObject *stack() const { return find<QObject>("stack"); }
    QQuickItem *push(const char *name)
    {
        // QML functions without declared types take and return QVariant. Argument and result must
        // be passed as that type, or invokeMethod does not find the function.
        QVariant pushed;
        QMetaObject::invokeMethod(qml.root.get(), "pushPage", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, name));
        return qobject_cast<QQuickItem *>(pushed.value<QObject *>());
    }
    bool busy() const { return stack()->property("busy").toBool(); }

    // Returns void because ASSERT_TRUE leaves the function without a value. Call it before push or
    // busy, which need the loaded scene.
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
    // Lets the first page settle, so that the fade observed below can only be the second page's.
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));

    QQuickItem *second = push("second");
    // Gives the transition a chance to start without waiting for its end, so the checks below see
    // it midway.
    drainEvents();

    EXPECT_TRUE(busy());
    EXPECT_LT(second->opacity(), 1.0);
    // The page beneath stays visible and opaque during the fade, or the background would shine
    // through the half-transparent page. It is hidden once the new page covers it.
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
    // The pop must meet a stack at rest; otherwise busy could still stem from the push.
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));

    QMetaObject::invokeMethod(qml.root.get(), "popPage");
    drainEvents();

    EXPECT_TRUE(busy());
    EXPECT_TRUE(first->isVisible());
    // The uncovered page is opaque from the start. The closing page alone fades, which avoids a
    // moment with two half-transparent pages.
    EXPECT_EQ(first->opacity(), 1.0);
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));
}

TEST_F(PageStackTest, UnderReducedMotionPagesShowAndGoAtOnce)
{
    // Set before the stack is loaded, so the pages are shown with reduced motion from the first
    // one on. The two pushes need no waiting in between.
    desktop.set(true);
    loadStack();
    QQuickItem *first = push("first");
    QQuickItem *second = push("second");
    drainEvents();

    EXPECT_FALSE(busy());
    EXPECT_EQ(second->opacity(), 1.0);
    // With no fade to wait for, the covered page must be hidden as soon as the events are handled.
    EXPECT_FALSE(first->isVisible());

    QMetaObject::invokeMethod(qml.root.get(), "popPage");
    drainEvents();

    EXPECT_FALSE(busy());
    EXPECT_TRUE(first->isVisible());
    // Makes sure that the page was really removed and not just made invisible.
    EXPECT_EQ(stack()->property("depth").toInt(), 1);
}

TEST_F(PageStackTest, ReducedMotionTurnedOnWhileRunningStopsTheFadesFromTheNextPageOn)
{
    loadStack();
    push("first");
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));

    // The stack already exists and has been used with fades, so it must look up the setting anew
    // for the next push instead of keeping what it found on loading.
    desktop.set(true);
    QQuickItem *second = push("second");
    drainEvents();

    EXPECT_FALSE(busy());
    EXPECT_EQ(second->opacity(), 1.0);
}

/// Two runs in one process, as two compositions made one after the other: each engine's theme singletons are its
/// own container's, and a setting changed in one run shows in that run only.
class ThemePerRunTest : public ::testing::Test
{
protected:
    // A scene together with its container, connected to its own desktop source. The reference
    // passed in must outlive the run, because AppMotion is given its address.
    struct Run
    {
        explicit Run(ManualReducedMotion &desktop) { qml.container.read(appMotionProvider)->setSource(&desktop); }
        test::QmlScene qml;
    };

    QObject *shownIn(Run &run, const char *property) const
    {
        return run.qml.root->property(property).value<QObject *>();
    }

    // Members are built in this order and destroyed in reverse, so the desktops exist before the
    // runs that point to them and go away after them.
    ManualReducedMotion firstDesktop;
    ManualReducedMotion secondDesktop;
    Run first { firstDesktop };
    Run second { secondDesktop };
};

TEST_F(ThemePerRunTest, EachRunsQmlGetsTheThemeSingletonsOfItsOwnContainer)
{
    // Pairs a singleton's QML name with a function that fetches the same object from a container
    // in C++. The property is the name under which the probe scene exposes it.
    struct Case
    {
        const char *property;
        const char *singleton;
        std::function<QObject *(state::Container &)> instance;
    };
    const Case cases[] = {
        { "colors", "AppColors", [](state::Container &c) { return c.read(appColorsProvider); } },
        { "typography", "AppTypography", [](state::Container &c) { return c.read(appTypographyProvider); } },
        { "icons", "AppIcons", [](state::Container &c) { return c.read(appIconsProvider); } },
        { "theme", "AppTheme", [](state::Container &c) { return c.read(appThemeProvider); } },
        { "motion", "AppMotion", [](state::Container &c) { return c.read(appMotionProvider); } },
        { "readingRoles", "ReadingTypography", [](state::Container &c) { return c.read(readingTypographyProvider); } },
        { "iconAlign", "HangulIconAlign", [](state::Container &c) { return c.read(hangulIconAlignProvider); } },
        { "readingScale", "ReadingScaleStore", [](state::Container &c) { return c.read(readingScaleStoreProvider); } },
        { "readingWidth", "ReadingWidthStore", [](state::Container &c) { return c.read(readingWidthStoreProvider); } },
        { "contrast", "AppContrast", [](state::Container &c) { return c.read(appContrastProvider); } },
    };
    // Builds one declaration for each row, such as "property QtObject colors: AppColors". Reading
    // the property then gives the object that the engine resolved.
    QByteArray probes;
    for (const Case &c : cases)
        probes += QByteArray("property QtObject ") + c.property + ": " + c.singleton + "\n";
    ASSERT_TRUE(first.qml.load(probes));
    // Both scenes are alive during the comparison. Otherwise the second run could reuse a freed
    // address and differing pointers would prove nothing.
    ASSERT_TRUE(second.qml.load(probes));

    for (const Case &c : cases) {
        // Compares addresses: QML must see the very object that C++ code reads from the container,
        // or changes made on one side would not show on the other.
        EXPECT_EQ(shownIn(first, c.property), c.instance(first.qml.container)) << c.singleton;
        EXPECT_EQ(shownIn(second, c.property), c.instance(second.qml.container)) << c.singleton;
        EXPECT_NE(shownIn(first, c.property), shownIn(second, c.property)) << c.singleton;
    }
}

TEST_F(ThemePerRunTest, ASettingChangedInOneRunLeavesTheOtherAsItWas)
{
    // These are bindings, so a later change must arrive through change signals without loading the
    // scene again.
    const QByteArray bindings = R"(
        property real readingFactor: ReadingScaleStore.factor
        property bool wide: ReadingWidthStore.wide
        property bool highContrast: AppContrast.high
        property bool reducedMotion: AppMotion.reduced
    )";
    ASSERT_TRUE(first.qml.load(bindings));
    ASSERT_TRUE(second.qml.load(bindings));

    first.qml.container.read(readingScaleProvider)->set(ReadingScale::p120);
    first.qml.container.read(readingWidthProvider)->set(ReadingWidthMode::wide);
    first.qml.container.read(appContrastProvider)->setHigh(true);
    // Reduced motion comes in through the first run's desktop source, unlike the three settings
    // above, which are changed through its container.
    firstDesktop.set(true);

    struct Case
    {
        const char *property;
        QVariant changed;
        QVariant untouched;
    } cases[] = {
        { "readingFactor", readingScaleFactor(ReadingScale::p120), 1.0 },
        { "wide", true, false },
        { "highContrast", true, false },
        { "reducedMotion", true, false },
    };
    for (const Case &c : cases) {
        // After the changes the reading factor, for example, must be 1.2 in the first run and
        // still 1.0 in the second. A store shared between engines would fail the second check.
        EXPECT_EQ(first.qml.root->property(c.property), c.changed) << c.property;
        EXPECT_EQ(second.qml.root->property(c.property), c.untouched) << c.property;
    }
}

} // namespace
} // namespace tavoni
