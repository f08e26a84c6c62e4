/*
 * Checks that the clipboard from clipboardProvider writes to and reads from the desktop clipboard
 * of QGuiApplication.
 */
#include "app/services/export/clipboard.h"
#include "platform/state/container.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace {

TEST(DesktopClipboard, TheRunsClipboardWritesToTheDesktopClipboard)
{
    // Puts other text there first, so the check cannot pass on what an earlier run left.
    QGuiApplication::clipboard()->setText(QStringLiteral("이전 글"));
    tavoni::state::Container container;
    tavoni::Clipboard &clipboard = *container.read(tavoni::clipboardProvider)->get();

    tavoni::test::await(clipboard.setText(QStringLiteral("## 1. 도입\n\n**[00:00]** 인사\n")));

    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("## 1. 도입\n\n**[00:00]** 인사\n"));
}

TEST(DesktopClipboard, TheRunsClipboardReadsTheDesktopClipboard)
{
    tavoni::state::Container container;
    tavoni::Clipboard &clipboard = *container.read(tavoni::clipboardProvider)->get();

    // The blanks and the line break around the link must come back untrimmed.
    QGuiApplication::clipboard()->setText(QStringLiteral("  https://youtu.be/abcdefghijk \n"));
    EXPECT_EQ(tavoni::test::await(clipboard.text()), QStringLiteral("  https://youtu.be/abcdefghijk \n"));
    QGuiApplication::clipboard()->clear();
    // QString treats null and empty as equal, so either result passes.
    EXPECT_EQ(tavoni::test::await(clipboard.text()), QString());
}

} // namespace
