#pragma once

#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavoni::fakebackend {

/// One row of a conversation's history: a question ("user") or an answer ("assistant").
struct FakeChatRow
{
    /// The message number; "msg_" and it is the row's id. 0 when added: the next number is given.
    int number = 0;
    std::string role = "user";
    std::string content;
    /// ISO 8601 in UTC. Empty when added: now.
    std::string createdAt;
    std::optional<std::string> clientMessageId;
    /// Answers: the message number of their question; when added without one, the question just before.
    std::optional<int> questionNumber;
    /// Answers: null while written or when finished normally, "error", "aborted" or "length".
    std::optional<std::string> finishReason;
    /// JSON array texts.
    std::string sourcesJson = "[]";
    /// Answers of unified chats: the lectures of the scope the answer could not read, as a JSON array text.
    std::string missingLecturesJson = "[]";
    std::string suggestedQuestionsJson = "[]";
};

/// A conversation about one lecture, or a unified one over all lectures or one folder.
struct FakeChatConversation
{
    /// Empty when added: a fresh UUID.
    std::string id;
    std::string title;
    /// "lecture" or "unified".
    std::string kind = "lecture";
    std::vector<std::string> lectureIds;
    std::vector<std::string> lectureTitles;
    /// Unified ones: {"kind": "all"} or {"kind": "folder", "folder_id", "folder_name"} as JSON text.
    std::optional<std::string> scopeJson;
    bool pinned = false;
    /// ISO 8601 in UTC. Empty when added: now.
    std::string updatedAt;
    /// Set while the conversation is in the trash: when it goes for good.
    std::optional<std::string> purgeAt;
    std::vector<FakeChatRow> rows;
};

/// What the server makes of one question it took: the answer it writes, token by token.
struct FakeChatAnswer
{
    std::vector<std::string> tokens;
    /// Null when empty.
    std::optional<std::string> finishReason;
    std::vector<std::string> nextQuestions;
    /// A JSON array text of sources, and for unified questions the scope the acceptance names (JSON text).
    std::string sourcesJson = "[]";
    std::optional<std::string> scopeJson;
    /// A JSON array text of the lectures of the scope that had no notes to search.
    std::string missingLecturesJson = "[]";
};

/// One accepted question as a stream shape sees it: the events the well-behaved server sends, each a JSON text.
struct FakeChatTurn
{
    std::string conversationId;
    std::optional<std::string> clientMessageId;
    /// "msg_<n>" of the question and of its answer; empty for the sample lecture, which has no conversation.
    std::string questionId;
    std::string answerId;
    std::string acceptance;
    std::vector<std::string> tokens;
    std::string done;

    /// acceptance, tokens and done, in order (the sample lecture's without acceptance).
    std::vector<std::string> events() const;
};

/// `events` as event-stream lines: "data: " + event + `lineEnd` each.
std::vector<std::string> sseLines(const std::vector<std::string> &events, const std::string &lineEnd = "\n");
/// A scripted body of `pieces` joined and cut at the byte positions `cuts` (ascending), each piece after `pause`.
std::vector<ScriptStep> cutInto(
    const std::vector<std::string> &pieces, const std::vector<std::size_t> &cuts, milliseconds pause = milliseconds(0));

/// The backend's chat routes for local runs and integration tests: the two answer streams and the conversation
/// endpoints, over one model per user. Every route wants a bearer token of the fake authentication service (401
/// otherwise). Conversations are keyed by id; a device-made id is taken on its first stream with "new_chat" true,
/// and an unknown one without it is 404 "CHAT_NOT_FOUND". One message sequence numbers all rows. A conversation
/// writes one answer at a time (a second question meanwhile is 409 "CHAT_TURN_IN_PROGRESS" naming the question); a
/// question older than the conversation's latest is 409 "CHAT_QUESTION_SUPERSEDED". An answer is written to the
/// model whatever happens to its connection: when the stream ends, dropped or not, the question is "answered" and the
/// history holds the full text. Thread-safe, like the backend.
///
/// Routes as the fault scenario and `refuseNext` name them: "/api/v1/chat/stream", "/api/v1/chat/unified/stream",
/// "/api/v1/chat/conversations/:conversationId/messages", "/api/v1/chat/questions/:clientMessageId", …
class FakeChatRoutes
{
public:
    /// Writes a stream's reply for an accepted turn. The model has taken the question when this runs.
    using StreamShape = std::function<Reply(const FakeChatTurn &turn)>;
    /// The answer the server writes for a question.
    using AnswerWriter = std::function<FakeChatAnswer(const std::string &lectureId, const std::string &question)>;

    FakeChatRoutes(FakeBackend &backend, const FakeAuthService &auth);
    ~FakeChatRoutes();
    FakeChatRoutes(const FakeChatRoutes &) = delete;
    FakeChatRoutes &operator=(const FakeChatRoutes &) = delete;

    /// Adds (or replaces by id) a conversation of `userId`; rows without numbers are numbered in order. Returns the
    /// id.
    std::string addConversation(const std::string &userId, FakeChatConversation conversation);
    std::optional<FakeChatConversation> conversation(const std::string &userId, const std::string &id) const;
    /// "in_progress", "answered", "failed" or "superseded"; none for a question the server never took.
    std::optional<std::string> questionState(const std::string &userId, const std::string &clientMessageId) const;

    /// Replaces the server's own answers (short Korean texts of the lecture) by `writer`.
    void setAnswerWriter(AnswerWriter writer);
    /// The next accepted stream is written by `shape` (the well-behaved one afterwards).
    void shapeNextStream(StreamShape shape);
    /// The next accepted answer is written into the model only once `goAhead` is released (looked at when a later
    /// request comes): until then its question stays "in_progress", as on a server still writing after its stream
    /// dropped.
    void holdNextAnswer(std::shared_ptr<GoAhead> goAhead);
    /// The next request of `method` `route` is answered `reply` before anything else is looked at: the model does
    /// not see it. Refusals of any status and body: JSON or not, large, trickled, with "Retry-After".
    void refuseNext(const std::string &method, const std::string &route, Reply reply);
    /// The largest page of a conversation list (100 unless set): lets a test page through fewer conversations.
    void setListPageSize(int size);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
