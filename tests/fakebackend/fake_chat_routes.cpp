/*
 * Plays the chat API from memory: two streaming question routes, and routes that page, rename,
 * trash, restore and purge conversations. A question stores its own row and an unfilled answer
 * row, marks the conversation busy and returns a scripted event stream; when the script ends, a
 * callback finds the conversation by id and fills in the answer. Tests can swap the answer writer,
 * reshape a stream, queue refusals or hold back the filling in. Requests, stream callbacks and
 * test calls share one state behind a mutex, so code that takes the lock must not be entered while
 * it is held.
 */
#include "tests/fakebackend/fake_chat_routes.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <map>
#include <mutex>

namespace tavoni::fakebackend {

namespace {

using RouteKey = std::pair<std::string, std::string>;

// A lecture question with this id is streamed without storing anything, and its stream has no
// acceptance event.
constexpr char sampleLectureId[] = "sample_lecture";
constexpr qint64 trashDays = 30;

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// Text that does not parse becomes null, so broken JSON seeded by a test still sits inside a
// well-formed answer.
QJsonValue parsed(const std::string &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QJsonValue(QJsonValue::Null);
}

std::string compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QJsonValue orNull(const std::optional<std::string> &text)
{
    return text ? QJsonValue(qs(*text)) : QJsonValue(QJsonValue::Null);
}

Reply ok(const QJsonObject &object)
{
    return Reply::json(200, compact(object));
}

Reply error(int status, const char *code, QJsonObject details = {})
{
    QJsonObject body { { "error", code } };
    // Left out when empty, not sent as an empty object.
    if (!details.isEmpty())
        body.insert("details", details);
    return Reply::json(status, compact(body));
}

std::string messageId(int number)
{
    return "msg_" + std::to_string(number);
}

/// The number of "msg_<n>"; none for anything else.
std::optional<int> numberOf(const QString &id)
{
    if (!id.startsWith(QLatin1String("msg_")))
        return std::nullopt;
    bool read = false;
    // The rest has to be a number as a whole: "msg_12" gives 12, while "msg_" and "msg_1a" give
    // none.
    const int number = id.sliced(4).toInt(&read);
    return read ? std::optional<int>(number) : std::nullopt;
}

// Lists are sorted by these instants, not by the stamp texts, so seeded stamps written with
// another offset still fall into place.
qint64 millisOf(const std::string &text)
{
    return QDateTime::fromString(qs(text), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// Ids arrive percent-encoded in the path and are decoded before they are looked up. The name has
// to occur in the route's pattern, otherwise `at` throws.
std::string param(const RecordedRequest &request, const char *name)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(request.params.at(name))).toStdString();
}

QUrlQuery queryOf(const RecordedRequest &request)
{
    return QUrlQuery(qs(request.query));
}

// None stands for unreadable JSON as well as for JSON that is not an object; the callers answer
// both with 400.
std::optional<QJsonObject> bodyObject(const RecordedRequest &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QJsonArray texts(const std::vector<std::string> &items)
{
    QJsonArray array;
    for (const std::string &item : items)
        array.append(qs(item));
    return array;
}

// Short answers of our own, written token by token.
const std::vector<std::vector<std::string>> cannedAnswers = {
    { "좋은 ", "질문이에요. ", "이 강의의 ", "핵심은 ", "개념을 ", "예시로 ", "먼저 ", "익히는 ", "거예요." },
    { "노트의 ", "첫 ", "부분을 ", "다시 ", "보면 ", "정의와 ", "예가 ", "함께 ", "나와 ", "있어요." },
    { "두 ", "가지로 ", "나눠 ", "볼게요. ", "먼저 ", "원리를, ", "다음에 ", "적용을 ", "살펴봐요." },
};

FakeChatAnswer cannedAnswer(const std::string &, const std::string &question)
{
    FakeChatAnswer answer;
    // The hash of the question picks the answer, so the same question gets the same one throughout
    // a run. The lecture plays no part.
    answer.tokens = cannedAnswers[std::hash<std::string> {}(question) % cannedAnswers.size()];
    answer.nextQuestions = { "예시를 하나 더 들어 줄래요?", "시험에 나올 만한 부분은 어디예요?" };
    return answer;
}

/// One user's chats.
struct Chats
{
    std::vector<FakeChatConversation> conversations;
    /// Client id → the question's state.
    std::map<std::string, std::string> questionStates;
    /// Conversation id → the number of the answer being written.
    std::map<std::string, int> writing;

    // The pointer leads into the vector and goes stale once a conversation is added or erased.
    // Trashed conversations are found as well.
    FakeChatConversation *find(const std::string &id)
    {
        const auto it = std::find_if(
            conversations.begin(), conversations.end(), [&](const FakeChatConversation &c) { return c.id == id; });
        return it == conversations.end() ? nullptr : &*it;
    }
};

QJsonObject rowJson(const FakeChatRow &row)
{
    QJsonObject json { { "id", qs(messageId(row.number)) }, { "role", qs(row.role) }, { "content", qs(row.content) },
        { "created_at", qs(row.createdAt) } };
    if (row.clientMessageId)
        json.insert("client_message_id", qs(*row.clientMessageId));
    // Answers alone carry these keys. An unknown question is left out, while an unset finish
    // reason is sent as null.
    if (row.role == "assistant") {
        if (row.questionNumber)
            json.insert("question_id", qs(messageId(*row.questionNumber)));
        json.insert("finish_reason", orNull(row.finishReason));
        json.insert("sources", parsed(row.sourcesJson));
        json.insert("missing_lectures", parsed(row.missingLecturesJson));
        json.insert("suggested_questions", parsed(row.suggestedQuestionsJson));
    }
    return json;
}

QJsonObject conversationJson(const FakeChatConversation &conversation)
{
    QJsonObject json { { "id", qs(conversation.id) }, { "title", qs(conversation.title) },
        { "updated_at", qs(conversation.updatedAt) }, { "message_count", int(conversation.rows.size()) },
        { "lecture_ids", texts(conversation.lectureIds) }, { "lecture_titles", texts(conversation.lectureTitles) },
        { "pinned", conversation.pinned }, { "kind", qs(conversation.kind) } };
    // Scope and purge date are left out when unset. A purge date marks a conversation that is in
    // the trash.
    if (conversation.scopeJson)
        json.insert("scope", parsed(*conversation.scopeJson));
    if (conversation.purgeAt)
        json.insert("purge_at", qs(*conversation.purgeAt));
    return json;
}

} // namespace

// Gives the order on the wire: acceptance, tokens, done. A turn that stores nothing has an empty
// acceptance, and then no event is sent for it.
std::vector<std::string> FakeChatTurn::events() const
{
    std::vector<std::string> all;
    if (!acceptance.empty())
        all.push_back(acceptance);
    for (const std::string &token : tokens)
        all.push_back(compact({ { "token", qs(token) } }));
    all.push_back(done);
    return all;
}

// Puts an event on a single `data:` line, which works because compact JSON escapes line breaks
// inside strings. Clients of server-sent events take an event as complete at a blank line, which
// `lineEnd` has to supply.
std::vector<std::string> sseLines(const std::vector<std::string> &events, const std::string &lineEnd)
{
    std::vector<std::string> lines;
    for (const std::string &event : events)
        lines.push_back("data: " + event + lineEnd);
    return lines;
}

// Joins the pieces and cuts the text anew at byte offsets, so a step can end inside an event or
// even inside a UTF-8 character. The offsets have to ascend. "ab" and "cd" with cuts 1 and 3 give
// "a", "bc" and "d"; the first goes out without a pause, the others after `pause`.
std::vector<ScriptStep> cutInto(
    const std::vector<std::string> &pieces, const std::vector<std::size_t> &cuts, milliseconds pause)
{
    std::string all;
    for (const std::string &piece : pieces)
        all += piece;
    std::vector<ScriptStep> steps;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        // An offset past the end is pulled back to it and yields an empty step.
        const std::size_t to = std::min(cut, all.size());
        steps.push_back({ all.substr(from, to - from), steps.empty() ? milliseconds(0) : pause, nullptr });
        from = to;
    }
    steps.push_back({ all.substr(from), steps.empty() ? milliseconds(0) : pause, nullptr });
    return steps;
}

// `stream`, `list`, `number` and `nextStamp` expect the caller to hold the mutex, while
// `writeReleasedAnswers` takes it itself. The mutex is not recursive, so mixing the two up blocks
// the thread.
struct FakeChatRoutes::State
{
    explicit State(const FakeAuthService &service)
        : auth(service)
    {
    }

    const FakeAuthService &auth;
    mutable std::mutex mutex;
    std::map<std::string, Chats> chats; // user id → chats
    // Queues by route: a request uses up one prepared reply, in the order given.
    std::map<RouteKey, std::vector<Reply>> refusals;
    // Used up in order by streams that are really answered; a question refused with 400, 404 or
    // 409 leaves the queue as it is.
    std::vector<StreamShape> shapes;
    /// Go-aheads for the next answers' writing down, in order.
    std::vector<std::shared_ptr<GoAhead>> answerHolds;
    /// Answers whose stream ended and whose writing down waits for its go-ahead.
    std::vector<std::pair<std::shared_ptr<GoAhead>, std::function<void()>>> heldAnswers;
    AnswerWriter writer = cannedAnswer;
    // Shared by the conversations of all users. Counting starts at 1, which leaves 0 free to mean
    // "no number yet".
    int nextNumber = 1;
    int listPageSize = 100;
    qint64 lastStampMillis = 0;

    // The token check yields the id of the token's user, which is the key into `chats`. A missing
    // header or another scheme gives none, and the routes turn that into 401.
    std::optional<std::string> userOf(const RecordedRequest &request) const
    {
        const std::optional<std::string> header = request.header("Authorization");
        if (!header || header->rfind("Bearer ", 0) != 0)
            return std::nullopt;
        return auth.isAccessTokenValid(header->substr(7));
    }

    /// Now, later than every stamp handed out before, so the most recent change always sorts first.
    std::string nextStamp(qint64 plusDays = 0)
    {
        // Two calls within one millisecond still differ: after 1000 comes 1001, even if the clock
        // still says 1000. `plusDays` goes into the returned text alone, so a purge date 30 days
        // ahead does not push later stamps forward.
        lastStampMillis = std::max(QDateTime::currentMSecsSinceEpoch(), lastStampMillis + 1);
        return QDateTime::fromMSecsSinceEpoch(lastStampMillis, Qt::UTC)
            .addDays(plusDays)
            .toString(Qt::ISODateWithMs)
            .toStdString();
    }

    // Completes seeded rows: gives numbers and stamps where they are missing and ties an answer to
    // the question before it. With the next number at 1, an unnumbered question and answer become
    // 1 and 2, and the answer points to 1. An answer with no question before it stays untied.
    void number(FakeChatConversation &conversation)
    {
        int lastQuestion = 0;
        for (FakeChatRow &row : conversation.rows) {
            if (row.number == 0)
                row.number = nextNumber++;
            if (row.role == "user")
                lastQuestion = row.number;
            else if (!row.questionNumber && lastQuestion != 0)
                row.questionNumber = lastQuestion;
            // Keeps fresh numbers above seeded ones: a row seeded as 10 makes the next number at
            // least 11.
            nextNumber = std::max(nextNumber, row.number + 1);
            if (row.createdAt.empty())
                row.createdAt = nextStamp();
        }
    }

    /// Writes down the held answers whose go-ahead came. Takes the lock itself: call it without holding it.
    void writeReleasedAnswers()
    {
        // Collected under the lock but run after it is dropped, because the writes lock the same
        // mutex themselves.
        std::vector<std::function<void()>> released;
        {
            std::lock_guard lock(mutex);
            for (auto it = heldAnswers.begin(); it != heldAnswers.end();) {
                if (it->first->released()) {
                    released.push_back(std::move(it->second));
                    it = heldAnswers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const std::function<void()> &write : released)
            write();
    }

    // `self` owns this same state; callbacks that run after the request get a weak pointer made
    // from it.
    Reply stream(
        const std::shared_ptr<State> &self, const std::string &user, const RecordedRequest &request, bool unified);
    Reply list(Chats &chats, const RecordedRequest &request, bool trash);
};

// Runs with the mutex held, and so do the answer writer and the stream shape it calls: neither may
// call a method of the routes object, which would lock the same mutex. Refusals come before the
// first row is added, so a refused question leaves the conversation as it was.
Reply FakeChatRoutes::State::stream(
    const std::shared_ptr<State> &self, const std::string &user, const RecordedRequest &request, bool unified)
{
    const std::optional<QJsonObject> body = bodyObject(request);
    if (!body || !body->value("message").isString())
        return error(400, "BAD_REQUEST");
    const std::string message = body->value("message").toString().toStdString();
    const std::string lectureId = unified ? std::string() : body->value("lecture_id").toString().toStdString();
    // Called ahead of the conversation checks, so the writer also gets to see questions that end
    // in 404 or 409.
    const FakeChatAnswer answer = writer(lectureId, message);

    FakeChatTurn turn;
    std::vector<std::string> tokens = answer.tokens;
    turn.tokens = tokens;
    turn.done = compact({ { "done", true }, { "finish_reason", orNull(answer.finishReason) },
        { "next_questions", texts(answer.nextQuestions) } });
    // Builds the reply and ties `finish` to the end of its script. It is called once `turn` is
    // complete, because a shape receives the turn as it stands.
    const auto shaped = [&](std::function<void()> finish) {
        if (!answerHolds.empty()) {
            // The answer is written down only on the test's go-ahead, whatever became of its stream meanwhile.
            std::shared_ptr<GoAhead> hold = std::move(answerHolds.front());
            answerHolds.erase(answerHolds.begin());
            // The script's end now just queues the write, and the first request after the go-ahead
            // carries it out. Until then the conversation stays busy, and further questions in it
            // get 409.
            finish = [weak = std::weak_ptr<State>(self), hold, write = std::move(finish)] {
                if (const std::shared_ptr<State> state = weak.lock()) {
                    std::lock_guard lock(state->mutex);
                    state->heldAnswers.emplace_back(hold, write);
                }
            };
        }
        StreamShape shape;
        if (!shapes.empty()) {
            shape = std::move(shapes.front());
            shapes.erase(shapes.begin());
        }
        // An empty shape in the queue lets its stream through with the default events, sent
        // without pauses.
        Reply reply = shape ? shape(turn) : Reply::stream(sseLines(turn.events()), milliseconds(0));
        // Plain chunks are rewritten as script steps, since the writing down hangs on the script's
        // end. The first goes out at once and the others keep the reply's pause.
        if (reply.script.empty()) {
            for (std::size_t i = 0; i < reply.chunks.size(); ++i)
                reply.script.push_back({ reply.chunks[i], i == 0 ? milliseconds(0) : reply.chunkPause, nullptr });
        }
        if (reply.script.empty())
            finish();
        else
            reply.onScriptEnd = [finish, told = reply.onScriptEnd](bool finished) {
                // Runs before the shape's own callback, so a test told of the end finds the answer
                // written down, unless it is held.
                finish();
                if (told)
                    told(finished);
            };
        return reply;
    };

    // The sample lecture has no conversation on the server: nothing to write down.
    if (!unified && lectureId == sampleLectureId)
        return shaped([] {});

    Chats &mine = chats[user];
    const QJsonValue idValue = body->value("conversation_id");
    const std::string conversationId = idValue.isString()
        ? idValue.toString().toStdString()
        : QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // A known id continues its conversation. An unknown one is accepted when `new_chat` is true,
    // and the new conversation then keeps the client's id.
    FakeChatConversation *conversation = mine.find(conversationId);
    if (!conversation) {
        // A null id names a new conversation as well: the server makes its id.
        if (!body->value("new_chat").toBool() && idValue.isString())
            return error(404, "CHAT_NOT_FOUND");
        FakeChatConversation made;
        made.id = conversationId;
        // Cut to 40 UTF-16 units; a PATCH can replace it later.
        made.title = QString::fromStdString(message).left(40).toStdString();
        made.kind = unified ? "unified" : "lecture";
        if (!unified)
            made.lectureIds = { lectureId };
        if (unified)
            made.scopeJson = compact(body->value("scope").toObject());
        mine.conversations.push_back(std::move(made));
        // Taken after the insert, because a growing vector may move its elements.
        conversation = &mine.conversations.back();
    }
    if (conversation->purgeAt)
        return error(404, "CHAT_NOT_FOUND");
    // A conversation writes one answer at a time. The refusal names the question being answered,
    // found through the answer row whose number `writing` holds. A resend of that very question is
    // turned away here as well.
    if (const auto writing = mine.writing.find(conversationId); writing != mine.writing.end()) {
        int question = 0;
        for (const FakeChatRow &row : conversation->rows) {
            if (row.number == writing->second && row.questionNumber)
                question = *row.questionNumber;
        }
        return error(409, "CHAT_TURN_IN_PROGRESS", { { "question_id", qs(messageId(question)) } });
    }

    const QJsonValue clientValue = body->value("client_message_id");
    const std::optional<std::string> clientId
        = clientValue.isString() ? std::optional(clientValue.toString().toStdString()) : std::nullopt;
    // A client id that is already stored marks a resend, which is accepted for the latest question
    // alone. With questions msg_1 and msg_3, resending msg_3 replaces its answer, while resending
    // msg_1 gives 409 and names msg_1. Without a client id the question counts as new.
    int questionNumber = 0;
    int latestQuestion = 0;
    for (const FakeChatRow &row : conversation->rows) {
        if (row.role != "user")
            continue;
        latestQuestion = row.number;
        if (clientId && row.clientMessageId == clientId)
            questionNumber = row.number;
    }
    if (questionNumber != 0 && questionNumber != latestQuestion) {
        return error(409, "CHAT_QUESTION_SUPERSEDED", { { "question_id", qs(messageId(questionNumber)) } });
    }
    if (questionNumber == 0) {
        FakeChatRow question;
        question.number = nextNumber++;
        question.content = message;
        question.createdAt = nextStamp();
        question.clientMessageId = clientId;
        conversation->rows.push_back(question);
        questionNumber = question.number;
    } else {
        // A resend of the latest question: its earlier answer gives way to the new one.
        std::erase_if(conversation->rows, [&](const FakeChatRow &row) { return row.questionNumber == questionNumber; });
    }
    // A replaced answer gets a fresh number while its question keeps the old one: msg_1 answered
    // by msg_2 is, after a resend, answered by msg_3. A client paging by number therefore meets
    // the new answer.
    FakeChatRow written;
    written.number = nextNumber++;
    written.role = "assistant";
    written.createdAt = nextStamp();
    written.clientMessageId = clientId;
    written.questionNumber = questionNumber;
    written.sourcesJson = answer.sourcesJson;
    written.missingLecturesJson = answer.missingLecturesJson;
    // Stored before anything is streamed, so the message list shows the row while its text is
    // still to come.
    conversation->rows.push_back(written);
    conversation->updatedAt = nextStamp();
    mine.writing[conversationId] = written.number;
    if (clientId)
        mine.questionStates[*clientId] = "in_progress";

    turn.conversationId = conversationId;
    turn.clientMessageId = clientId;
    turn.questionId = messageId(questionNumber);
    turn.answerId = messageId(written.number);
    QJsonObject acceptance { { "message_id", qs(turn.answerId) }, { "question_id", qs(turn.questionId) },
        { "sources", parsed(answer.sourcesJson) }, { "missing_lectures", parsed(answer.missingLecturesJson) } };
    // The writer's scope wins. Without one, a unified chat echoes the scope of the request and a
    // lecture chat leaves the key out.
    if (answer.scopeJson)
        acceptance.insert("scope", parsed(*answer.scopeJson));
    else if (unified)
        acceptance.insert("scope", body->value("scope"));
    turn.acceptance = compact(acceptance);

    // The answer is written on whatever becomes of the connection.
    const std::weak_ptr<State> weak = self;
    // Captures ids and numbers, not pointers into the state: other requests may move the vectors'
    // elements before the script ends.
    return shaped([weak, user, conversationId, answerNumber = written.number, answer, clientId] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        std::lock_guard lock(state->mutex);
        Chats &chats = state->chats[user];
        // Cleared before the lookups, so the conversation takes questions again even if its answer
        // row is no longer there.
        chats.writing.erase(conversationId);
        FakeChatConversation *conversation = chats.find(conversationId);
        if (!conversation)
            return;
        for (FakeChatRow &row : conversation->rows) {
            if (row.number != answerNumber)
                continue;
            row.content.clear();
            // Joined from the writer's tokens, not from what was sent, so a stream that a shape
            // cut short still leaves the full answer here.
            for (const std::string &token : answer.tokens)
                row.content += token;
            row.finishReason = answer.finishReason;
            row.suggestedQuestionsJson
                = QJsonDocument(texts(answer.nextQuestions)).toJson(QJsonDocument::Compact).toStdString();
        }
        conversation->updatedAt = state->nextStamp();
        // These two finish reasons make the question "failed"; other reasons, or none, count as
        // "answered".
        const bool failed = answer.finishReason == "error" || answer.finishReason == "aborted";
        if (clientId)
            chats.questionStates[*clientId] = failed ? "failed" : "answered";
    });
}

Reply FakeChatRoutes::State::list(Chats &mine, const RecordedRequest &request, bool trash)
{
    const QUrlQuery query = queryOf(request);
    const bool onlyUnified = query.queryItemValue("only_unified") == QLatin1String("true");
    const bool withUnified = query.queryItemValue("include_unified") == QLatin1String("true");
    std::vector<const FakeChatConversation *> listed;
    for (const FakeChatConversation &conversation : mine.conversations) {
        const bool isUnified = conversation.kind == "unified";
        // The first test keeps the trash and the normal list apart. Unified chats need
        // `include_unified=true` to appear; `only_unified=true` merely drops the lecture chats, so
        // on its own it lists nothing.
        if (bool(conversation.purgeAt) != trash || (onlyUnified && !isUnified) || (isUnified && !withUnified))
            continue;
        listed.push_back(&conversation);
    }
    std::stable_sort(listed.begin(), listed.end(),
        [](const auto *a, const auto *b) { return millisOf(a->updatedAt) > millisOf(b->updatedAt); });
    // The cursor is the position of the first item of the next page: opaque to the client.
    const std::size_t from = query.queryItemValue("before").toULongLong();
    // Held between 1 and `listPageSize`; a missing or unreadable limit counts as 1. With five
    // conversations and a limit of 2, the cursors are "2", then "4", then null.
    const std::size_t limit = std::min<std::size_t>(std::max(1, query.queryItemValue("limit").toInt()), listPageSize);
    QJsonArray items;
    for (std::size_t i = from; i < listed.size() && i < from + limit; ++i)
        items.append(conversationJson(*listed[i]));
    const bool more = from + limit < listed.size();
    return ok({ { "conversations", items }, { "has_more", more },
        { "next_before", more ? QJsonValue(QString::number(from + limit)) : QJsonValue(QJsonValue::Null) } });
}

FakeChatRoutes::FakeChatRoutes(FakeBackend &backend, const FakeAuthService &auth)
    : m_state(std::make_shared<State>(auth))
{
    // The handlers hold the state weakly: they may outlive this object on the backend's threads.
    std::weak_ptr<State> weak = m_state;
    // Wraps a route's answer in the common steps. A queued refusal comes ahead of the sign-in
    // check, so it also reaches a request without a token.
    const auto route = [&backend, weak](const char *method, const char *path, auto answer) {
        backend.on(method, path, [weak, answer, key = RouteKey(method, path)](const RecordedRequest &request) {
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return Reply::json(503, R"({"error":"SHUTTING_DOWN"})");
            // Called before the lock because it locks the mutex itself, and before the answer so
            // that the request after a go-ahead already sees the text.
            state->writeReleasedAnswers();
            std::lock_guard lock(state->mutex);
            if (const auto it = state->refusals.find(key); it != state->refusals.end() && !it->second.empty()) {
                Reply reply = std::move(it->second.front());
                it->second.erase(it->second.begin());
                return reply;
            }
            const std::optional<std::string> user = state->userOf(request);
            if (!user)
                return Reply::json(401, R"({"error":"UNAUTHORIZED"})");
            return answer(state, *user, request);
        });
    };
    // The routes of one conversation: an unknown id is 404 "CHAT_NOT_FOUND" before the route's own answer runs.
    const auto conversationRoute = [&route](const char *method, const char *path, auto answer) {
        route(method, path,
            [answer](const std::shared_ptr<State> &state, const std::string &user, const RecordedRequest &request) {
                Chats &mine = state->chats[user];
                // A trashed conversation is found too, and the route decides what that means:
                // reading messages and deleting again give 404, while renaming, purging and
                // restoring go ahead.
                FakeChatConversation *conversation = mine.find(param(request, "conversationId"));
                if (!conversation)
                    return error(404, "CHAT_NOT_FOUND");
                return answer(*state, mine, *conversation, request);
            });
    };

    route("POST", "/api/v1/chat/stream",
        [](const std::shared_ptr<State> &state, const std::string &user, const RecordedRequest &request) {
            return state->stream(state, user, request, false);
        });
    // Differs from the lecture stream in that `lecture_id` is ignored and a new conversation
    // records the scope of the request.
    route("POST", "/api/v1/chat/unified/stream",
        [](const std::shared_ptr<State> &state, const std::string &user, const RecordedRequest &request) {
            return state->stream(state, user, request, true);
        });
    conversationRoute("GET", "/api/v1/chat/conversations/:conversationId/messages",
        [](State &, Chats &, FakeChatConversation &conversation, const RecordedRequest &request) {
            if (conversation.purgeAt)
                return error(404, "CHAT_NOT_FOUND");
            const QUrlQuery query = queryOf(request);
            // A missing or unreadable `after` counts as 0, which lies below the numbers given out
            // here, so the list starts at the beginning.
            const int after = numberOf(query.queryItemValue("after")).value_or(0);
            const int limit = std::max(1, query.queryItemValue("limit").toInt());
            std::vector<const FakeChatRow *> rows;
            for (const FakeChatRow &row : conversation.rows) {
                if (row.number > after)
                    rows.push_back(&row);
            }
            // Seeded rows may stand in another order, and a cursor made of a message number works
            // just on ascending numbers.
            std::sort(rows.begin(), rows.end(), [](const auto *a, const auto *b) { return a->number < b->number; });
            QJsonArray page;
            for (std::size_t i = 0; i < rows.size() && i < std::size_t(limit); ++i)
                page.append(rowJson(*rows[i]));
            // With rows 1 to 5 and a limit of 2, the page holds 1 and 2 and the cursor is msg_2;
            // asking after msg_2 goes on with 3. More rows than the limit also means that
            // `rows[limit - 1]` exists.
            const bool more = rows.size() > std::size_t(limit);
            return ok({ { "messages", page }, { "has_more", more },
                { "next_after",
                    more ? QJsonValue(qs(messageId(rows[limit - 1]->number))) : QJsonValue(QJsonValue::Null) } });
        });
    route("GET", "/api/v1/chat/questions/:clientMessageId",
        [](const std::shared_ptr<State> &state, const std::string &user, const RecordedRequest &request) {
            Chats &mine = state->chats[user];
            const std::string clientId = param(request, "clientMessageId");
            const FakeChatConversation *conversation
                = mine.find(queryOf(request).queryItemValue("conversation_id").toStdString());
            // A trashed conversation reads like a missing one. Both are a state with status 200,
            // not a 404.
            if (!conversation || conversation->purgeAt)
                return ok({ { "state", "conversation_gone" } });
            QJsonObject reply { { "state", "absent" } };
            // The answer row carries the client id of its question, so one pass finds both ids. A
            // seeded question has no recorded state and counts as answered; "absent" remains when
            // no question matches.
            for (const FakeChatRow &row : conversation->rows) {
                if (row.role == "user" && row.clientMessageId == clientId) {
                    reply.insert(
                        "state", qs(mine.questionStates.count(clientId) ? mine.questionStates[clientId] : "answered"));
                    reply.insert("question_id", qs(messageId(row.number)));
                }
                if (row.role == "assistant" && row.clientMessageId == clientId)
                    reply.insert("answer_id", qs(messageId(row.number)));
            }
            return ok(reply);
        });
    route("GET", "/api/v1/lectures/:lectureId/chat/conversations",
        [](const std::shared_ptr<State> &state, const std::string &user, const RecordedRequest &request) {
            const std::string lectureId = param(request, "lectureId");
            std::vector<const FakeChatConversation *> listed;
            for (const FakeChatConversation &conversation : state->chats[user].conversations) {
                const auto &ids = conversation.lectureIds;
                // Unified chats are left out even if they name the lecture.
                if (conversation.kind == "lecture" && !conversation.purgeAt
                    && std::find(ids.begin(), ids.end(), lectureId) != ids.end())
                    listed.push_back(&conversation);
            }
            std::stable_sort(listed.begin(), listed.end(),
                [](const auto *a, const auto *b) { return millisOf(a->updatedAt) > millisOf(b->updatedAt); });
            QJsonArray items;
            for (const FakeChatConversation *conversation : listed)
                items.append(conversationJson(*conversation));
            // The latest conversation is the first after sorting, or null for a lecture without
            // one.
            return ok({ { "conversations", items },
                { "latest_conversation_id",
                    listed.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(qs(listed.front()->id)) } });
        });
    route("GET", "/api/v1/chat/conversations",
        [](const std::shared_ptr<State> &state, const std::string &user, const RecordedRequest &request) {
            return state->list(state->chats[user], request, false);
        });
    route("GET", "/api/v1/chat/conversations/trash",
        [](const std::shared_ptr<State> &state, const std::string &user, const RecordedRequest &request) {
            return state->list(state->chats[user], request, true);
        });
    conversationRoute("PATCH", "/api/v1/chat/conversations/:conversationId",
        [](State &state, Chats &, FakeChatConversation &conversation, const RecordedRequest &request) {
            const std::optional<QJsonObject> body = bodyObject(request);
            if (!body)
                return error(400, "BAD_REQUEST");
            // A field of another type is ignored, but the stamp below moves in any case and lifts
            // the conversation to the top of the lists.
            if (body->value("title").isString())
                conversation.title = body->value("title").toString().toStdString();
            if (body->value("pinned").isBool())
                conversation.pinned = body->value("pinned").toBool();
            conversation.updatedAt = state.nextStamp();
            return ok(conversationJson(conversation));
        });
    conversationRoute("DELETE", "/api/v1/chat/conversations/:conversationId",
        [](State &state, Chats &, FakeChatConversation &conversation, const RecordedRequest &) {
            if (conversation.purgeAt)
                return error(404, "CHAT_NOT_FOUND");
            // The conversation keeps its rows. The date doubles as the mark by which lists and
            // routes tell that it is in the trash.
            conversation.purgeAt = state.nextStamp(trashDays);
            return ok({});
        });
    conversationRoute("DELETE", "/api/v1/chat/conversations/:conversationId/purge",
        [](State &, Chats &mine, FakeChatConversation &conversation, const RecordedRequest &) {
            // An answer held back by a test counts as being written, so it blocks the purge too.
            if (mine.writing.count(conversation.id))
                return error(409, "CHAT_GENERATION_IN_PROGRESS");
            // Copied first, because `conversation` lies in the vector that is being compacted and
            // would change while its elements shift.
            const std::string id = conversation.id;
            std::erase_if(mine.conversations, [&](const FakeChatConversation &c) { return c.id == id; });
            return ok({});
        });
    conversationRoute("POST", "/api/v1/chat/conversations/:conversationId/restore",
        [](State &state, Chats &, FakeChatConversation &conversation, const RecordedRequest &) {
            // Works on a conversation outside the trash as well, which then just gets a new stamp.
            conversation.purgeAt.reset();
            conversation.updatedAt = state.nextStamp();
            return ok({});
        });
}

// Drops the reference the object holds. Requests that come later get 503, and stream callbacks
// find no state and write nothing.
FakeChatRoutes::~FakeChatRoutes() = default;

// Fills in the id, stamps and numbers the test left out and returns the id, which is how a caller
// learns a generated one. A conversation with a known id is replaced as a whole.
std::string FakeChatRoutes::addConversation(const std::string &userId, FakeChatConversation conversation)
{
    std::lock_guard lock(m_state->mutex);
    if (conversation.id.empty())
        conversation.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    if (conversation.updatedAt.empty())
        conversation.updatedAt = m_state->nextStamp();
    m_state->number(conversation);
    Chats &mine = m_state->chats[userId];
    if (FakeChatConversation *existing = mine.find(conversation.id))
        *existing = conversation;
    else
        mine.conversations.push_back(conversation);
    return conversation.id;
}

// Hands out a copy made under the lock, trashed conversations included. A held answer shows its
// text here once a request after the go-ahead has written it down.
std::optional<FakeChatConversation> FakeChatRoutes::conversation(const std::string &userId, const std::string &id) const
{
    std::lock_guard lock(m_state->mutex);
    const auto user = m_state->chats.find(userId);
    if (user == m_state->chats.end())
        return std::nullopt;
    const FakeChatConversation *found = user->second.find(id);
    return found ? std::optional(*found) : std::nullopt;
}

// Covers questions that came in by stream with a client id. For a seeded question it gives none,
// although the question route reports "answered".
std::optional<std::string> FakeChatRoutes::questionState(
    const std::string &userId, const std::string &clientMessageId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto user = m_state->chats.find(userId);
    if (user == m_state->chats.end())
        return std::nullopt;
    const auto state = user->second.questionStates.find(clientMessageId);
    return state == user->second.questionStates.end() ? std::nullopt : std::optional(state->second);
}

void FakeChatRoutes::setAnswerWriter(AnswerWriter writer)
{
    std::lock_guard lock(m_state->mutex);
    // An empty writer brings the canned answers back.
    m_state->writer = writer ? std::move(writer) : AnswerWriter(cannedAnswer);
}

void FakeChatRoutes::shapeNextStream(StreamShape shape)
{
    std::lock_guard lock(m_state->mutex);
    m_state->shapes.push_back(std::move(shape));
}

void FakeChatRoutes::holdNextAnswer(std::shared_ptr<GoAhead> goAhead)
{
    std::lock_guard lock(m_state->mutex);
    // Holds queue up, and one is used up by the next answered stream, even one for the sample
    // lecture.
    m_state->answerHolds.push_back(std::move(goAhead));
}

void FakeChatRoutes::refuseNext(const std::string &method, const std::string &route, Reply reply)
{
    std::lock_guard lock(m_state->mutex);
    // The route has to be spelt as registered, with its ":name" segments. Repeated calls queue up,
    // so two refusals meet two requests.
    m_state->refusals[{ method, route }].push_back(std::move(reply));
}

void FakeChatRoutes::setListPageSize(int size)
{
    std::lock_guard lock(m_state->mutex);
    // Caps the two paged conversation lists, whatever limit the client asks for; zero or less
    // restores 100. Message pages are not affected.
    m_state->listPageSize = size > 0 ? size : 100;
}

} // namespace tavoni::fakebackend
