/*
 * Drags the mouse across Korean text in two selectable views and reads what reaches the X11
 * primary selection. The views show the text with invisible joiners between characters, and the
 * selection must hold the plain sentence.
 */
#include "app/widgets/inline_text.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace tavoni {
namespace {

const QString sentence = QStringLiteral("한국어 문장을 복사해요");

// On a real X server, where a mouse selection fills the primary selection that other applications paste from.
class KeepAllPrimarySelectionTest : public test::WidgetWindow
{
};

TEST_F(KeepAllPrimarySelectionTest, AMouseSelectionPutsTheTextWithoutJoinersOnThePrimarySelection)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection()) << "runs on the xcb platform only";
    const struct
    {
        const char *name;
        QByteArray qml;
    } cases[] = {
        { "plain", "KeepAllSelectionArea { objectName: 'area'; width: 400; font.pixelSize: 20 }" },
        { "styled", "KeepAllRichText { objectName: 'area'; width: 400; font.pixelSize: 20; selectable: true }" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.qml);
        QQuickItem *area = find("area");
        ASSERT_NE(area, nullptr);
        // The two views take their text differently: the styled one has a content property of
        // inline pieces, the other a plain string.
        if (area->property("content").isValid())
            area->setProperty("content", QVariant::fromValue(InlineText({ { sentence, {}, {}, false } })));
        else
            area->setProperty("plainText", sentence);
        // Without joiners in the shown text the final comparison would pass even if nothing were
        // removed.
        ASSERT_TRUE(area->property("text").toString().contains(QChar(0x2060)));
        // A known earlier value keeps a leftover selection from the previous case from passing as
        // the result.
        clipboard->setText(QStringLiteral("before"), QClipboard::Selection);

        // From the start of the line to its end, as a person drags.
        const QPoint from = area->mapToScene(QPointF(1, area->height() / 2)).toPoint();
        const QPoint to = area->mapToScene(QPointF(area->width() - 1, area->height() / 2)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        // Multiplying before dividing makes the fourth move land exactly on the end point.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&window, from + (to - from) * step / 4);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
        test::drainEvents();

        EXPECT_EQ(clipboard->text(QClipboard::Selection), sentence);
    }
}

} // namespace
} // namespace tavoni
