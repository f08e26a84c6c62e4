/*
 * Pins down how ChatDrafts names its keys and what happens when two texts meet under one key. keep
 * replaces what is there, move and restore give way to a text already kept, and park and parkFrom
 * append on a new line. The bool from move, restore and parkFrom tells whether the step took
 * effect. An empty text counts as no text.
 */
#include "app/providers/chat/chat_drafts.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavoni {
namespace {

TEST(ChatDraftsTest, keysNameTheThreadOrTheLectureStillDeciding)
{
    // A conversation id is the key by itself and the lecture plays no part. Without one, the
    // "deciding:" prefix keeps the lecture's key apart from a conversation of the same name.
    EXPECT_EQ(ChatDrafts::keyFor(QStringLiteral("L1"), QStringLiteral("conv")), QStringLiteral("conv"));
    EXPECT_EQ(ChatDrafts::keyFor(QStringLiteral("L1"), std::nullopt), QStringLiteral("deciding:L1"));
    EXPECT_EQ(ChatDrafts::keyFor(QStringLiteral("@unified"), std::nullopt), QStringLiteral("deciding:@unified"));
}

TEST(ChatDraftsTest, aKeptTextIsNeverOverwrittenByAMoveOrARestoreAndParksAreJoined)
{
    struct Case
    {
        const char *name;
        // The result is compared with answer. The steps built on park alone return true
        // themselves, so there only the texts say anything.
        std::function<bool(ChatDrafts &)> step;
        bool answer;
        QString a;
        QString b;
    };
    // Every case starts from "a" holding "하나".
    const Case cases[] = {
        { "move onto an empty key", [](ChatDrafts &d) { return d.move("a", "b"); }, true, {}, "하나" },
        { "move onto a kept text",
            [](ChatDrafts &d) {
                d.keep("b", "둘");
                return d.move("a", "b");
            },
            false, "하나", "둘" },
        { "move onto itself", [](ChatDrafts &d) { return d.move("a", "a"); }, false, "하나", {} },
        { "move from an empty key", [](ChatDrafts &d) { return d.move("b", "a"); }, false, "하나", {} },
        { "restore onto an empty key", [](ChatDrafts &d) { return d.restore("b", "둘"); }, true, "하나", "둘" },
        { "restore onto a kept text", [](ChatDrafts &d) { return d.restore("a", "둘"); }, false, "하나", {} },
        { "park twice",
            [](ChatDrafts &d) {
                // Parked texts follow in the order of the calls, after the text already there:
                // "하나", then "둘", then "셋".
                d.park("a", "둘");
                d.park("a", "셋");
                return true;
            },
            true, "하나\n둘\n셋", {} },
        { "park an empty text",
            [](ChatDrafts &d) {
                // Must not leave a trailing newline behind "하나".
                d.park("a", "");
                return true;
            },
            true, "하나", {} },
        { "park from a key onto a kept text",
            [](ChatDrafts &d) {
                // The text from "b" lands after the one in "a", and "b" ends up empty, so the text
                // exists only once.
                d.keep("b", "둘");
                return d.parkFrom("b", "a");
            },
            true, "하나\n둘", {} },
        { "park from a key onto an empty key", [](ChatDrafts &d) { return d.parkFrom("a", "b"); }, true, {}, "하나" },
        { "park from an empty key", [](ChatDrafts &d) { return d.parkFrom("b", "a"); }, false, "하나", {} },
        { "park from a key onto itself", [](ChatDrafts &d) { return d.parkFrom("a", "a"); }, false, "하나", {} },
        { "keep an empty text",
            [](ChatDrafts &d) {
                // Keeping an empty text clears the key, which is why the restore after it succeeds
                // although a restore onto "하나" is refused.
                d.keep("a", "");
                return d.restore("a", "둘");
            },
            true, "둘", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChatDrafts drafts;
        drafts.keep("a", "하나");
        EXPECT_EQ(c.step(drafts), c.answer);
        EXPECT_EQ(drafts.textFor("a"), c.a);
        EXPECT_EQ(drafts.textFor("b"), c.b);
    }
}

} // namespace
} // namespace tavoni
