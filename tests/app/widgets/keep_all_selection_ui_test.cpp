/*
 * Checks that the joiners a KeepAllSelectionArea adds for display stay out of its accessible name
 * and its copied text. A last test calls the clipboard clean-up directly, passing the ownership
 * answer by hand.
 */
#include "app/widgets/keep_all_clipboard.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace tavoni {
namespace {

// U+2060 is the word joiner: it has no width and forbids a line break where it stands.
const QChar joiner(0x2060);

class KeepAllSelectionTest : public test::WidgetWindow
{
public:
    void SetUp() override
    {
        load(R"(
            KeepAllSelectionArea { objectName: "area"; width: 300; plainText: "한국어 문장을 복사해요" }
        )");
        area = find("area");
        ASSERT_NE(area, nullptr);
        // The clipboard is shared by the whole application, so text from an earlier test could
        // otherwise satisfy a later one.
        QGuiApplication::clipboard()->clear();
    }

    QQuickItem *area = nullptr;
};

TEST_F(KeepAllSelectionTest, ShowsJoinedTextButScreenReadersGetThePlainOne)
{
    EXPECT_TRUE(area->property("text").toString().contains(joiner));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("한국어 문장을 복사해요"));
}

TEST_F(KeepAllSelectionTest, TheShortcutCopiesWithoutJoiners)
{
    // The key goes to the item with the active focus, so focus comes before the shortcut.
    area->forceActiveFocus();
    QMetaObject::invokeMethod(area, "selectAll");
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("한국어 문장을 복사해요"));
}

TEST_F(KeepAllSelectionTest, JoinedTextTheAppPutOnTheClipboardIsRewrittenAndOthersTextIsNot)
{
    // What the text view's own copy or mouse selection leaves there; whether the app owns it is the desktop's word
    // (the headless platform never says so).
    QClipboard &clipboard = *QGuiApplication::clipboard();
    const QString joined = area->property("text").toString();
    clipboard.setText(joined);
    // Both calls see the same joined text, so only the ownership flag can explain the different
    // results.
    stripOwnedJoiners(clipboard, QClipboard::Clipboard, false);
    EXPECT_EQ(clipboard.text(), joined);
    stripOwnedJoiners(clipboard, QClipboard::Clipboard, true);
    EXPECT_EQ(clipboard.text(), QStringLiteral("한국어 문장을 복사해요"));
}

} // namespace
} // namespace tavoni
