/*
 * Drives the chat pane in an offscreen window against the fake backend and checks the controller's
 * rows together with the items drawn for them. A test opens the lecture or the unified chat, may
 * shape the coming stream, asks a question and then waits with spinUntil, because replies, layout
 * and scrolling arrive through the event loop. paneAnswer decides the text, while the stream
 * shapes decide when its events go out and whether the connection breaks. Timers of the chat run
 * on the bed's hand-moved time, so a test has to advance that time before a delayed update or a
 * recovery check can happen. Screenshots are saved along the way and are not compared here.
 */
#include "tests/app/views/chat/pane/study_chat_screen_fixture.h"

#include "app/services/chat/chat_sender.h"
#include "tests/app/widgets/composing_context.h"

#include <QUuid>

#include <chrono>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeChatAnswer;
using fakebackend::FakeChatTurn;
using fakebackend::GoAhead;
using fakebackend::Reply;
using Gates = std::vector<std::shared_ptr<GoAhead>>;

// The question, its follow-ups and the answer pieces below are compared word for word by the
// tests, so a change here has to be made in their expectations too.
const QString cellQuestion = QStringLiteral("세포 분열은 어떻게 일어나요?");
const QStringList cellNext
    = { QStringLiteral("감수 분열과 무엇이 달라요?"), QStringLiteral("세포 주기는 얼마나 걸려요?") };

/// What the fake server answers: for a lecture three pieces and two next questions, for a unified chat an answer
/// that cites two lectures of the folder and misses a third.
FakeChatAnswer paneAnswer(const std::string &lectureId, const std::string &)
{
    // An empty lecture id is what marks a unified chat's question.
    FakeChatAnswer answer;
    if (lectureId.empty()) {
        answer.tokens = { "두 강의의 노트를 보면 ", "체세포 분열은 유전 정보를 **그대로** 나누고, ",
            "감수 분열은 절반으로 나눠요." };
        // Three places in two lectures: the footer is expected to show three source rows under two
        // groups and the headline "2개 강의의 3곳을 보고 답했어요".
        answer.sourcesJson = R"([
            {"rank":1,"lecture_id":"lecture-cell","lecture_title":"세포 분열의 원리","section_title":"체세포 분열",
             "subtopic_title":"전기와 중기","start_seconds":95},
            {"rank":2,"lecture_id":"lecture-cell","lecture_title":"세포 분열의 원리","section_title":"세포질 분열",
             "start_seconds":640},
            {"rank":3,"lecture_id":"lecture-gene","lecture_title":"유전의 기초","section_title":"감수 분열과 유전",
             "start_seconds":310}])";
        // The title is longer than the footer shows: the test expects it cut after its first 20
        // characters, at "미토콘드리아", with an ellipsis in place of the rest.
        answer.missingLecturesJson
            = R"([{"lecture_id":"lecture-leaf","title":"광합성과 호흡: 엽록체와 미토콘드리아의 일"}])";
        return answer;
    }
    // Joined, the pieces read "세포 분열은 **두 단계**로 나뉘어요: 핵분열과 세포질 분열이에요.", the text expected at the
    // end of both the stepped and the dropped stream.
    answer.tokens = { "세포 분열은 ", "**두 단계**로 나뉘어요: ", "핵분열과 세포질 분열이에요." };
    answer.nextQuestions = { cellNext[0].toStdString(), cellNext[1].toStdString() };
    return answer;
}

/// A stream whose events go out one by one, each on its own go-ahead.
fakebackend::FakeChatRoutes::StreamShape steppedStream(Gates gates)
{
    // The gates are captured by value, so the shape shares ownership of them and they stay alive
    // for as long as the backend keeps it.
    return [gates](const FakeChatTurn &turn) {
        Reply reply;
        reply.contentType = "text/event-stream";
        const std::vector<std::string> lines = fakebackend::sseLines(turn.events());
        // Event i waits for gates[i]; an event past the last gate gets a null one and has nothing
        // to wait for. With five gates, event 0 is the acceptance, 1 to 3 are the pieces and 4 is
        // the end.
        for (std::size_t i = 0; i < lines.size(); ++i)
            reply.script.push_back({ lines[i], 0ms, i < gates.size() ? gates[i] : nullptr });
        return reply;
    };
}

/// A stream that breaks off after its acceptance and first piece, while the server goes on writing.
Reply droppedAfterFirstPiece(const FakeChatTurn &turn)
{
    Reply reply;
    reply.contentType = "text/event-stream";
    const std::vector<std::string> lines = fakebackend::sseLines(turn.events());
    // Both events go into one script entry and so leave together, before the drop. The turn must
    // have at least two events, as lines is indexed without a check.
    reply.script.push_back({ lines[0] + lines[1], 0ms, nullptr });
    reply.dropAtEnd = true;
    return reply;
}

// Adds to the screen fixture the fake server's answers and the steps that several tests share.
class StudyChatScreenUiTest : public StudyChatScreenTest
{
protected:
    // Set in the constructor, before a test body can open a chat, so no question is asked without
    // an answer writer in place.
    StudyChatScreenUiTest() { bed.chats.setAnswerWriter(paneAnswer); }

    void openLectureChat()
    {
        // The pane exists as soon as openLecture returns, but a question can be asked only once
        // the welcome body is up and sending is enabled, so both are awaited here.
        openLecture();
        ASSERT_TRUE(
            spinUntil([&] { return controller->body() == ChatPaneBody::welcome && controller->sendEnabled(); }));
    }

    /// The newest answer row.
    ChatBubble lastAnswer() const
    {
        // Rows run from newest to oldest, so the first one that is neither a question nor a set of
        // next questions is the latest answer. A row of typing dots passes this filter too.
        for (const ChatBubble &row : controller->rows()) {
            if (row.kind != ChatBubbleKind::nextQuestions && row.kind != ChatBubbleKind::question)
                return row;
        }
        // With no such row an empty bubble comes back, so callers can poll this inside spinUntil
        // before the answer exists.
        return {};
    }

    /// Types "세포" and holds "란" in composition, then clicks the send circle: the question is the whole text, and
    /// the field empties without the syllable coming back into it.
    void sendWhileComposing()
    {
        ComposingContext context(&ui->window);
        ui->click(ui->find("chatInput"));
        // The first string is committed text and the second is still in composition, so the
        // field's own text lacks "란" at the moment of sending.
        context.type(QStringLiteral("세포"), QStringLiteral("란"));
        drainEvents();
        ASSERT_TRUE(controller->sendEnabled());

        ui->click(ui->find("chatSend"));
        // Waits for a question row of whatever text, so that a wrong text fails in the comparison
        // below and shows what was sent instead of timing out here.
        ASSERT_TRUE(spinUntil([&] {
            const QList<ChatBubble> rows = controller->rows();
            return std::any_of(
                rows.begin(), rows.end(), [](const ChatBubble &row) { return row.kind == ChatBubbleKind::question; });
        }));
        QString asked;
        for (const ChatBubble &row : controller->rows()) {
            if (row.kind == ChatBubbleKind::question)
                asked = row.text;
        }
        EXPECT_EQ(asked, QStringLiteral("세포란"));
        // An input method left composing commits its syllable later, into the emptied field.
        context.commit();
        // The late commit has to be delivered before the field is read, or the check would pass
        // without having tested anything.
        drainEvents();
        // The QML item and the controller each hold the field's text, and a syllable slipping back
        // could show in one and not the other.
        EXPECT_EQ(ui->find("chatInput")->property("text").toString(), QString());
        EXPECT_EQ(controller->fieldText(), QString());
    }

    static Gates gates(int count)
    {
        // Each gate is an object of its own, so releasing one lets out a single event. Filling the
        // vector with copies of one pointer would open them all at once.
        Gates made;
        for (int i = 0; i < count; ++i)
            made.push_back(std::make_shared<GoAhead>());
        return made;
    }
};

TEST_F(StudyChatScreenUiTest, AQuestionStreamsInAsDotsThenGrowingTextThenTheNextQuestions)
{
    openLectureChat();
    ui->saveScreenshot("study_chat_welcome");
    EXPECT_NE(shown("chatSuggestion", QStringLiteral("세포 주기의 단계는?"), "question"), nullptr);

    // Acceptance, three pieces and the end, each let out by the test.
    const Gates step = gates(5);
    // The shape has to be in place before the question is sent, since it is applied when the
    // stream is answered.
    bed.chats.shapeNextStream(steppedStream(step));
    ask(cellQuestion);

    // No gate is open yet, so the dots show before the server has sent a single event. Row 0 is
    // the dots and row 1 the question.
    ASSERT_TRUE(spinUntil([&] { return newest().kind == ChatBubbleKind::typing; }));
    ASSERT_EQ(controller->rows().size(), 2);
    EXPECT_EQ(controller->rows()[1].kind, ChatBubbleKind::question);
    EXPECT_EQ(controller->fieldText(), QString()) << "the field empties on sending";
    EXPECT_FALSE(controller->sendEnabled());
    ASSERT_TRUE(spinUntil([&] { return ui->find("typingDots") && ui->find("typingDots")->isVisible(); }));
    EXPECT_TRUE(insideList(ui->find("typingDots")));
    QQuickItem *asked = shown("questionText", cellQuestion, "plainText");
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(insideList(asked));
    ui->saveScreenshot("study_chat_typing");

    // The acceptance alone leaves the dots; each piece then grows the one answer row.
    step[0]->release();
    // The acceptance adds no text, so the second gate is what turns the dots into an answer row
    // holding the first piece.
    step[1]->release();
    ASSERT_TRUE(spinUntil([&] { return newest().kind == ChatBubbleKind::answer; }));
    EXPECT_EQ(newest().text, u"세포 분열은 ");
    EXPECT_TRUE(newest().growing);
    QQuickItem *answer = ui->find("answerText");
    // The row changes before the item has drawn it, so the drawn text is awaited separately.
    ASSERT_TRUE(spinUntil([&] { return answer->property("drawnText").toString().contains(u"세포 분열은"); }));
    EXPECT_TRUE(insideList(answer));
    EXPECT_TRUE(ui->findAllVisible("typingDots").isEmpty());
    ui->saveScreenshot("study_chat_growing");

    // A piece within the frame of the last shown one shows when that frame ends.
    step[2]->release();
    // A timer due within one interval means that the second piece has arrived and waits to be
    // shown. Advancing the time earlier would move the clock past nothing, and the piece would
    // then stay hidden.
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<time::Micros> due = bed.time->timers.nextDueIn();
        return due && *due <= ChatSender::shownTextInterval;
    }));
    bed.time->advance(ChatSender::shownTextInterval);
    ASSERT_TRUE(spinUntil([&] { return newest().text.contains(u"두 단계"); }));
    EXPECT_TRUE(newest().growing);
    EXPECT_TRUE(ui->findAllVisible("chatSuggestion").isEmpty()) << "no next questions while the answer streams";
    ui->saveScreenshot("study_chat_growing_more");

    // The last piece and the end go out without moving the time again, so the finished answer must
    // show without waiting for another interval.
    step[3]->release();
    step[4]->release();
    ASSERT_TRUE(spinUntil([&] { return newest().kind == ChatBubbleKind::nextQuestions; }));
    EXPECT_EQ(newest().nextQuestions, cellNext);
    EXPECT_EQ(lastAnswer().text, u"세포 분열은 **두 단계**로 나뉘어요: 핵분열과 세포질 분열이에요.");
    EXPECT_FALSE(lastAnswer().growing);
    ASSERT_TRUE(spinUntil([&] { return controller->sendEnabled(); }));
    QQuickItem *next = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (next = shown("chatSuggestion", cellNext[0], "question")) != nullptr; }));
    // The list needs some frames to scroll after the row is added, hence a wait and not a single
    // check.
    EXPECT_TRUE(spinUntil([&] { return insideList(next); })) << "the list follows the newest row";
    ui->saveScreenshot("study_chat_next_questions");

    // A next question is asked as it stands.
    ui->click(next);
    // Three rows stand before the click: next questions, answer and question. Waiting for the new
    // question at row 1 also keeps the next wait from being satisfied by the first answer's own
    // next questions.
    ASSERT_TRUE(spinUntil([&] { return controller->rows().size() >= 4 && controller->rows()[1].text == cellNext[0]; }));
    ASSERT_TRUE(spinUntil([&] { return newest().kind == ChatBubbleKind::nextQuestions; }));
    // One request for the typed question and one for the clicked one, so neither was sent twice.
    EXPECT_EQ(bed.backend.requestsTo("POST", "/api/v1/chat/stream").size(), 2u);
}

TEST_F(StudyChatScreenUiTest, ADroppedStreamSaysTheAnswerIsFinishingUntilRecoverySettlesIt)
{
    openLectureChat();
    // Holds back the server's own writing of the answer, apart from the stream: the stream breaks
    // at once, while the answer stays unfinished until this is released.
    const auto written = std::make_shared<GoAhead>();
    bed.chats.holdNextAnswer(written);
    bed.chats.shapeNextStream(droppedAfterFirstPiece);
    ask(cellQuestion);

    const QString finishing = QStringLiteral("답을 마무리하는 중이에요");
    ASSERT_TRUE(spinUntil([&] { return newest().statusNote == finishing; }));
    EXPECT_EQ(newest().kind, ChatBubbleKind::answer);
    EXPECT_EQ(newest().text, u"세포 분열은 ");
    QQuickItem *note = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (note = shown("chatStatusNote", finishing)) != nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return insideList(note); }));
    const QQuickItem *bubble = ui->find("answerBubble");
    // Both positions are mapped to the scene because the two items need not share a parent. The
    // note's top must be at or below the bubble's bottom edge.
    EXPECT_TRUE(spinUntil([&] {
        return note->mapToScene(QPointF(0, 0)).y() >= bubble->mapToScene(QPointF(0, bubble->height())).y();
    })) << "the note sits under the answer";
    ui->saveScreenshot("study_chat_finishing");

    // The server still writes: its first check, after 2 s, leaves the note.
    bed.time->advance(2s);
    ASSERT_TRUE(spinUntil([&] { return stateRequests() == 1; }));
    // The request is counted before its reply has been handled. The condition is never true, so
    // this simply runs the event loop for 100 ms and gives a wrong update the time to appear.
    spinUntil([] { return false; }, 100ms);
    EXPECT_EQ(lastAnswer().statusNote, finishing);
    EXPECT_NE(shown("chatStatusNote", finishing), nullptr);

    // Written meanwhile: the next check finds it answered and the history brings the whole answer.
    written->release();
    // Released before the time moves, so the check that falls within these five seconds finds the
    // answer written.
    bed.time->advance(5s);
    ASSERT_TRUE(spinUntil([&] { return lastAnswer().statusNote.isEmpty() && !lastAnswer().growing; }));
    // The stream brought the first piece alone, so the rest of this text can only have come
    // through recovery.
    EXPECT_EQ(lastAnswer().text, u"세포 분열은 **두 단계**로 나뉘어요: 핵분열과 세포질 분열이에요.");
    EXPECT_TRUE(spinUntil([&] { return ui->findAllVisible("chatStatusLine").isEmpty(); }));
    EXPECT_TRUE(controller->sendEnabled());
    ui->saveScreenshot("study_chat_finishing_settled");
}

TEST_F(StudyChatScreenUiTest, AUnifiedAnswerShowsItsSourcesAndMissingLecturesAndANewScopeItsDivider)
{
    // A fresh id for each run, in the form without braces that also goes into the QML as the
    // pane's unifiedId.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    openUnified(id);
    ASSERT_TRUE(spinUntil([&] { return controller->sendEnabled(); }));
    EXPECT_EQ(ui->find("unifiedScopeLabel")->property("text").toString(), u"전체 강의");

    ask(QStringLiteral("체세포 분열과 감수 분열은 어떻게 달라요?"));
    // The footer is awaited and not just the text, as the sources are read from the row right
    // after.
    ASSERT_TRUE(spinUntil([&] { return lastAnswer().showsFooter; }));
    EXPECT_EQ(lastAnswer().sources.sources.size(), 3);
    EXPECT_EQ(lastAnswer().sources.missing.size(), 1);
    QQuickItem *headline = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (headline = ui->find("footerHeadline")) && headline->isVisible(); }));
    EXPECT_EQ(headline->property("text").toString(), u"2개 강의의 3곳을 보고 답했어요");
    EXPECT_EQ(ui->findAllVisible("footerGroup").size(), 2);
    EXPECT_EQ(ui->findAllVisible("footerSource").size(), 3);
    QQuickItem *missing = ui->find("footerMissing");
    ASSERT_TRUE(missing && missing->isVisible());
    EXPECT_EQ(missing->property("text").toString(),
        u"아직 준비 중인 광합성과 호흡: 엽록체와 미토콘드리아… 강의는 이번 답에서 빠졌어요");
    EXPECT_TRUE(spinUntil([&] { return insideList(missing); }));
    ui->saveScreenshot("unified_chat_footer");

    // The scope button opens the picker with the current scope marked; a folder picked is the next question's.
    ui->click(ui->find("unifiedScopeButton"));
    // Entry 1 of the sheet is the folder "강의함" that the fixture adds to the bed; the scope text
    // below confirms the pick.
    QQuickItem *folder = ui->openedPopupItem("sheetEntry1");
    ASSERT_NE(folder, nullptr);
    ui->saveScreenshot("unified_chat_scope_picker");
    ui->click(folder);
    ASSERT_TRUE(spinUntil([&] { return controller->scopeText() == u"강의함"; }));

    ask(QStringLiteral("이 폴더 강의에서는 어떻게 설명해요?"));
    QQuickItem *divider = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (divider = shown(
                    "unifiedScopeDividerText", QStringLiteral("강의함에서 새로 물어요 · 앞 대화는 참고하지 않아요")))
            != nullptr;
    }));
    // Two visible headlines mean that the second answer has its own footer while the first keeps
    // its own, so the layout is complete before positions are compared.
    ASSERT_TRUE(
        spinUntil([&] { return lastAnswer().showsFooter && ui->findAllVisible("footerHeadline").size() == 2; }));
    QQuickItem *second = shown("questionText", QStringLiteral("이 폴더 강의에서는 어떻게 설명해요?"), "plainText");
    ASSERT_NE(second, nullptr);
    // Compares the divider's bottom edge with the question's top edge in scene coordinates, where
    // y grows downwards.
    EXPECT_LE(divider->mapToScene(QPointF(0, divider->height())).y(), second->mapToScene(QPointF(0, 0)).y())
        << "the divider stands above the question asked in the new scope";
    EXPECT_EQ(ui->findAllVisible("unifiedScopeDivider").size(), 1) << "the first question has none";
    ui->saveScreenshot("unified_chat_scope_divider");
}

TEST_F(StudyChatScreenUiTest, TheLectureChatSendsTheSyllableStillBeingComposed)
{
    openLectureChat();
    sendWhileComposing();
}

TEST_F(StudyChatScreenUiTest, TheUnifiedChatSendsTheSyllableStillBeingComposed)
{
    // The unified pane has no welcome body to wait for here, so sending being enabled is the sign
    // that it is ready.
    openUnified(QUuid::createUuid().toString(QUuid::WithoutBraces));
    ASSERT_TRUE(spinUntil([&] { return controller->sendEnabled(); }));
    sendWhileComposing();
}

} // namespace
} // namespace tavoni::test
