/*
 * Checks how chatBubbles turns stored chat rows into the rows to show. question and answer build
 * rows that share the client id "c", which ties an answer to its question and a kept notice to the
 * question it belongs to. The first test feeds question and answer pairs and compares the results
 * as whole rows, so a stray change to another field fails too. The second feeds a lone unsent
 * question and examines the extra row that comes out after it.
 */
#include "app/providers/chat/chat_bubbles.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// The role stays at its default, unlike in answer(). The time is one second before the one
// answer() sets, so a pair passed question first is in time order.
ChatMessage question(std::optional<ChatDelivery> delivery, std::optional<ChatNotSentReason> reason = std::nullopt)
{
    ChatMessage row;
    row.content = QStringLiteral("질문");
    row.createdAt = time::Instant::fromSeconds(100);
    row.clientId = QStringLiteral("c");
    row.delivery = delivery;
    row.notSentReason = reason;
    return row;
}

// Passing {} as the content gives an answer with no text yet, while leaving the argument out gives
// a non-empty one. The two "sending, unified chat" cases differ only in this.
ChatMessage answer(std::optional<ChatGeneration> generation, QString content = QStringLiteral("답"),
    std::optional<QString> finishReason = std::nullopt)
{
    ChatMessage row;
    row.role = QStringLiteral("assistant");
    row.content = std::move(content);
    row.createdAt = time::Instant::fromSeconds(101);
    row.clientId = QStringLiteral("c");
    row.generation = generation;
    row.finishReason = std::move(finishReason);
    return row;
}

TEST(ChatBubblesTest, eachAnswerShowsTheStatusOfItsTurn)
{
    using D = ChatDelivery;
    using G = ChatGeneration;
    struct Case
    {
        const char *name;
        ChatMessage question;
        ChatMessage answer;
        // Goes in as the third argument of chatBubbles. "sending, lecture chat" and "sending,
        // unified chat" differ in nothing else, so the searching note depends on this flag.
        bool unified;
        std::optional<QString> note;
        bool resend;
    };
    // Done rows and rows without states take their note from the finish reason; the others take it
    // from the delivery or the generation. Only Incomplete offers a resend; Superseded reports a
    // missing answer too but must not offer one.
    const Case cases[] = {
        { "checking", question(D::Unconfirmed), answer(G::Waiting, {}), false, "확인하는 중이에요", false },
        { "finishing", question(D::Sent), answer(G::Finishing), false, "답을 마무리하는 중이에요", false },
        { "incomplete", question(D::Sent), answer(G::Incomplete), false, "답을 끝까지 받지 못했어요.", true },
        { "superseded", question(D::Sent), answer(G::Superseded), false, "답을 받지 못했어요.", false },
        { "sending, lecture chat", question(D::Sending), answer(G::Waiting, {}), false, std::nullopt, false },
        { "sending, unified chat", question(D::Sending), answer(G::Waiting, {}), true, "노트에서 찾는 중", false },
        { "sending, unified chat with text", question(D::Sending), answer(G::Waiting), true, std::nullopt, false },
        { "streaming", question(D::Sent), answer(G::Streaming), true, std::nullopt, false },
        { "done", question(D::Sent), answer(G::Done), false, std::nullopt, false },
        { "done, cut by an error", question(D::Sent), answer(G::Done, "답", "error"), false, "답변이 중간에 끊겼어요.",
            false },
        { "done, aborted", question(D::Sent), answer(G::Done, "답", "aborted"), false, "답변이 중간에 끊겼어요.",
            false },
        { "done, gave up here", question(D::Sent), answer(G::Done, "답", "local_incomplete"), false,
            "답변이 끝까지 오지 않았어요.", false },
        { "done, too long", question(D::Sent), answer(G::Done, "답", "length"), false, "답변이 길어 여기서 멈췄어요.",
            false },
        { "history rows, no states", question(std::nullopt), answer(std::nullopt, "답", "length"), false,
            "답변이 길어 여기서 멈췄어요.", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ChatMessage> bubbles = chatBubbles({ c.question, c.answer }, {}, c.unified);
        ASSERT_EQ(bubbles.size(), 2);
        EXPECT_EQ(bubbles.at(0), c.question);
        // Built from the input, so apart from the note and the resend id the answer has to come
        // through unchanged.
        ChatMessage expected = c.answer;
        expected.statusNote = c.note;
        if (c.resend)
            expected.resendClientMessageId = QStringLiteral("c");
        EXPECT_EQ(bubbles.at(1), expected);
    }

    // An answer whose question is not among the rows shows only its finish reason.
    ChatMessage orphan = answer(G::Finishing, "답", "error");
    // Finishing has a note of its own in the table above. Here the note for "error" must show
    // instead, so the generation is not used when the question is absent.
    orphan.clientId = QStringLiteral("other");
    EXPECT_EQ(chatBubbles({ orphan }, {}).at(0).statusNote, QStringLiteral("답변이 중간에 끊겼어요."));
}

TEST(ChatBubblesTest, aQuestionNotSentIsFollowedByAResendBubbleWithItsNoticeOrWhyItWasNotSent)
{
    using R = ChatNotSentReason;
    struct Case
    {
        const char *name;
        std::optional<R> reason;
        // Keyed by the question's client id, so "c" is the key that matches the row from
        // question().
        QHash<QString, QString> notices;
        QString note;
    };
    // Rejected and a missing reason share one general text. The last case has both a reason and a
    // notice, and the notice must replace the text for Rate.
    const Case cases[] = {
        { "rate", R::Rate, {}, "요청이 많아 잠시 쉬어 가요. 잠시 뒤 다시 보내 주세요." },
        { "not reached", R::NotReached, {}, "질문이 서버에 닿지 않았어요." },
        { "rejected", R::Rejected, {}, "보내지 못했어요. 다시 보내 주세요." },
        { "no reason", std::nullopt, {}, "보내지 못했어요. 다시 보내 주세요." },
        { "a kept notice wins", R::Rate, { { "c", "30초 뒤에 다시 보내 주세요." } }, "30초 뒤에 다시 보내 주세요." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ChatMessage asked = question(ChatDelivery::NotSent, c.reason);
        const QList<ChatMessage> bubbles = chatBubbles({ asked }, c.notices);
        // One row goes in and two come out: the question as it was, then the resend row.
        ASSERT_EQ(bubbles.size(), 2);
        EXPECT_EQ(bubbles.at(0), asked);
        const ChatMessage &resend = bubbles.at(1);
        EXPECT_FALSE(resend.isQuestion());
        EXPECT_TRUE(resend.content.isEmpty());
        // The added row takes over the question's time and client id, so it can be matched to that
        // question although it has no text of its own.
        EXPECT_EQ(resend.createdAt, asked.createdAt);
        EXPECT_EQ(resend.clientId, QStringLiteral("c"));
        EXPECT_EQ(resend.resendClientMessageId, QStringLiteral("c"));
        EXPECT_EQ(resend.statusNote, c.note);
    }
}

} // namespace
} // namespace tavoni
