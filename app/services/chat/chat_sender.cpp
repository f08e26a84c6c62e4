/*
 * Carries one question from the store to the server and its answer back into the store. send adds
 * a new turn and resend raises the attempt number of an old one; both then go through run, which
 * opens the stream, waits for the acceptance, gathers tokens and writes how it ended. The turn in
 * the store is shared with other code, so after a wait the account epoch and attempt number are
 * compared again before the run goes on writing. m_live holds the open stream of a question by
 * client id, so others can read or cancel it. The returned result tells the caller what to do
 * next.
 */
#include "app/services/chat/chat_sender.h"

#include "app/models/chat/chat_first_signal.h"
#include "app/models/chat/chat_keys.h"
#include "app/models/chat/chat_turn_column.h"
#include "app/services/api/sse_json_reader.h"
#include "app/services/chat/chat_store.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/delay.h"
#include "platform/time/clock.h"

namespace tavoni {

namespace {

using Change = ChatStore::TurnChange;

ChatMessage withQuestion(ChatMessage question, ChatDelivery delivery)
{
    question.delivery = delivery;
    return question;
}

Change questionOnly(std::function<ChatMessage(const ChatMessage &)> question)
{
    Change change;
    change.question = std::move(question);
    return change;
}

// Measures bytes, not QString's UTF-16 units: "é" is one unit but two bytes.
qsizetype utf8Size(const QString &text)
{
    return text.toUtf8().size();
}

} // namespace

// Identifies one run of a question. The epoch, the client id and the number together decide
// whether the turn in the store still belongs to this run. It lives in run's coroutine frame, so
// the helpers that take it by reference must be awaited by run and not left running on their own.
struct ChatSender::Attempt
{
    int epoch = 0;
    QString conversationId;
    QString clientId;
    qint64 number = 0;
    QString lectureKey;
    bool sample = false;
    QString text;
    bool resend = false;
    ChatEventStream stream;
};

ChatSender::ChatSender(ChatStore &store, OpenStream openStream, OpenUnifiedStream openUnifiedStream)
    : m_store(store)
    , m_openStream(std::move(openStream))
    , m_openUnifiedStream(std::move(openUnifiedStream))
{
}

// Judges by the column the turn is shown in, so a question that is still sending, being answered
// or finished is turned away.
bool ChatSender::canResend(const ChatMessage &question, const std::optional<ChatMessage> &answer)
{
    const std::optional<ChatTurnColumn> column = columnOf(question, answer ? &*answer : nullptr);
    return column == ChatTurnColumn::notSent || column == ChatTurnColumn::incomplete;
}

std::optional<ChatEventStream> ChatSender::liveReader(const QString &clientId) const
{
    const auto it = m_live.constFind(clientId);
    return it == m_live.constEnd() ? std::nullopt : std::optional(*it);
}

// Leaves the entry in m_live; the run that owns the stream takes it out in release once its wait
// ends.
void ChatSender::cancelReader(const QString &clientId)
{
    if (const std::optional<ChatEventStream> reader = liveReader(clientId))
        reader->cancel();
}

QCoro::Task<ChatSendResult> ChatSender::send(ChatSendRequest request)
{
    const bool added = co_await m_store.addTurn(request.clientId, request.text, request.conversationId,
        time::clock().now(), request.epoch, request.lectureKey, request.scope);
    // A question the store did not keep is never asked: nothing here could show or recover its answer.
    if (!added) {
        // The store's refusal carries no reason, so it is worked out here. The text goes back to
        // the input just when the record says the conversation is gone, while the account is
        // unchanged and the lecture not purged; in other cases the send is dropped quietly.
        const std::optional<ChatConvRecord> record = co_await m_store.record(request.conversationId);
        const bool gone = m_store.accountEpoch() == request.epoch && !PurgedLectures::contains(request.lectureKey)
            && record && record->gone;
        if (gone)
            co_return ChatSendConversationGone { request.text };
        co_return ChatSendDropped {};
    }
    // Called once the turn is in the store and before the stream opens, so whoever is told can
    // already find the question there.
    if (request.onAdded)
        request.onAdded();
    ChatSendResult result = co_await run(1, std::move(request), false);
    co_return result;
}

// Raising the attempt number is what takes the turn away from an older run. If the stored attempt
// is 2, this one becomes 3, and a run still holding 2 finds the mismatch at its next check and
// ends as dropped.
QCoro::Task<ChatSendResult> ChatSender::resend(ChatSendRequest request)
{
    const std::optional<ChatStore::Turn> turn = co_await m_store.turn(request.conversationId, request.clientId);
    if (!turn || !canResend(turn->question, turn->answer))
        co_return ChatSendDropped {};
    const qint64 attempt = turn->question.attempt + 1;
    // A question marked not sent has had its answer removed by notSent, so the question's own time
    // stands in.
    const time::Instant answerCreatedAt = turn->answer ? turn->answer->createdAt : turn->question.createdAt;
    Change change;
    change.question = [attempt](const ChatMessage &question) {
        ChatMessage next = question;
        next.delivery = ChatDelivery::Sending;
        next.attempt = attempt;
        next.notSentReason.reset();
        return next;
    };
    const ChatMessage question = turn->question;
    change.answer = [question, answerCreatedAt](const std::optional<ChatMessage> &) {
        // The attempt's answer keeps the place the turn's answer had.
        ChatMessage answer = emptyAnswerTo(question, ChatGeneration::Waiting);
        answer.createdAt = answerCreatedAt;
        return std::optional(answer);
    };
    // No turn back means the change did not take hold, so no stream may be opened for it.
    const std::optional<ChatStore::Turn> raised
        = co_await m_store.updateTurn(request.epoch, request.conversationId, request.clientId, change);
    if (!raised)
        co_return ChatSendDropped {};
    if (request.onAdded)
        request.onAdded();
    // The stored question decides what is asked again; text and scope given in the request are
    // overwritten. Note content and history still come from the request.
    request.text = turn->question.content;
    request.scope = turn->question.scope;
    ChatSendResult result = co_await run(attempt, std::move(request), true);
    co_return result;
}

// Tells whether this run may still write to its turn. The epoch is compared before and after the
// read because the account can change while the coroutine is suspended. A matching attempt is not
// enough: the question must still be sending or its answer streaming, so a turn settled elsewhere
// stops the run.
QCoro::Task<bool> ChatSender::isLive(const Attempt &attempt)
{
    if (m_store.accountEpoch() != attempt.epoch)
        co_return false;
    const std::optional<ChatStore::Turn> turn = co_await m_store.turn(attempt.conversationId, attempt.clientId);
    if (!turn || turn->question.attempt != attempt.number || m_store.accountEpoch() != attempt.epoch)
        co_return false;
    co_return turn->question.delivery == ChatDelivery::Sending
        || (turn->answer && turn->answer->generation == ChatGeneration::Streaming);
}

// Writes the whole text so far, not just the new part, so a skipped write loses nothing. False
// means the run has lost its turn and must release the stream and end as dropped.
QCoro::Task<bool> ChatSender::showText(const Attempt &attempt, QString text)
{
    const bool live = co_await isLive(attempt);
    if (!live)
        co_return false;
    Change change;
    change.answer = [text](const std::optional<ChatMessage> &answer) {
        if (!answer)
            return answer;
        ChatMessage next = *answer;
        next.content = text;
        return std::optional(next);
    };
    change.contentOnly = true;
    co_await m_store.updateTurn(attempt.epoch, attempt.conversationId, attempt.clientId, change);
    co_return true;
}

// The entry is removed only while it still holds this run's stream. A resend uses the same client
// id and may have put its own stream there; removing that one would hide the new reader from
// cancelReader. Cancelling happens in either case.
void ChatSender::release(const Attempt &attempt)
{
    const auto it = m_live.constFind(attempt.clientId);
    if (it != m_live.constEnd() && *it == attempt.stream)
        m_live.remove(attempt.clientId);
    attempt.stream.cancel();
}

// Reads one stream until it is done, ends, fails or stalls, then settles the turn. The loop's
// exits leave accepted, done and failure behind, and the code after the loop picks the outcome
// from these three.
QCoro::Task<ChatSendResult> ChatSender::run(qint64 number, ChatSendRequest request, bool resend)
{
    Attempt attempt { request.epoch, request.conversationId, request.clientId, number, request.lectureKey,
        request.sample, request.text, resend, ChatEventStream() };
    if (m_store.accountEpoch() != attempt.epoch)
        co_return ChatSendDropped {};
    const bool unified = isUnifiedChatKey(request.lectureKey);
    // Refused before a stream is opened, because the unified question below dereferences the
    // scope.
    if (unified && !request.scope) {
        ChatSendResult refused = co_await notSent(attempt, ChatNotSentReason::Rejected, std::nullopt);
        co_return refused;
    }

    if (unified) {
        attempt.stream = m_openUnifiedStream(UnifiedChatQuestion {
            request.text, request.conversationId, request.newChat, request.clientId, *request.scope });
    } else {
        LectureChatQuestion question;
        question.lectureId = request.lectureKey;
        question.message = request.text;
        question.noteContent = request.noteContent;
        question.history = request.history;
        // A sample question goes out without ids, so the server can't be asked about it later.
        // That is why the sample branches further down end as not sent instead of needing
        // recovery.
        if (!request.sample) {
            question.conversationId = request.conversationId;
            question.newChat = request.newChat;
            question.clientMessageId = request.clientId;
        }
        attempt.stream = m_openStream(std::move(question));
    }
    m_live.insert(attempt.clientId, attempt.stream);

    // The row shares the text it was given, so the next append copies it whole: the text is written once a frame,
    // not per token.
    QString buffer;
    qsizetype bufferBytes = 0;
    bool accepted = false;
    bool done = false;
    QVariantMap doneEvent;
    std::exception_ptr failure;
    bool unshown = false;
    std::optional<time::Micros> shownAt;
    time::Micros lastEventAt = time::clock().monotonic();
    // Kept across a wait that ends only to show the text, so no event is lost to it.
    std::optional<async::Future<std::optional<QVariantMap>>> nextEvent;
    while (true) {
        const time::Micros now = time::clock().monotonic();
        const time::Micros stallLimit = accepted ? waitAfterAcceptance : waitBeforeAcceptance;
        // The stall time runs from the last event, and showing text does not restart it. With a
        // limit of 60 s and the last event 20 s ago, 40 s are left; once the limit has passed the
        // wait is 0.
        const time::Micros stallLeft = std::max(time::Micros(0), lastEventAt + stallLimit - now);
        const std::optional<time::Micros> showIn = unshown
            ? std::optional(std::max(time::Micros(0), shownAt.value_or(now) + shownTextInterval - now))
            : std::nullopt;
        // The loop waits for whichever comes first, the next showing or the stall; on a tie the
        // stall wins. The timeout handler relies on this flag to tell which of the two ran out.
        const bool showFirst = showIn && *showIn < stallLeft;
        if (!nextEvent)
            nextEvent = async::toFuture(attempt.stream.next());
        std::optional<QVariantMap> event;
        bool showNow = false;
        try {
            QCoro::Task<std::optional<QVariantMap>> waiting
                = async::withTimeout(*nextEvent, showFirst ? *showIn : stallLeft);
            event = co_await std::move(waiting);
            nextEvent.reset();
        } catch (const async::TimeoutError &) {
            if (!showFirst)
                break; // stalled
            showNow = true;
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        if (showNow) {
            const bool shown = co_await showText(attempt, buffer);
            if (!shown) {
                release(attempt);
                co_return ChatSendDropped {};
            }
            unshown = false;
            shownAt = time::clock().monotonic();
            continue;
        }
        lastEventAt = time::clock().monotonic();
        // The stream ended without a done event; what was accepted and gathered so far decides the
        // outcome below.
        if (!event)
            break;

        // An event with a message_id is the acceptance, and anything else it carries, such as a
        // token, is not looked at. An id that is not text ends the run as a failure, since the
        // answer could not be tied to its row.
        if (event->contains(QStringLiteral("message_id"))) {
            const QVariant answerId = event->value(QStringLiteral("message_id"));
            if (answerId.typeId() != QMetaType::QString) {
                failure = std::make_exception_ptr(SseStreamError("acceptance without a text answer id"));
                break;
            }
            const bool live = co_await isLive(attempt);
            if (!live) {
                release(attempt);
                co_return ChatSendDropped {};
            }
            accepted = true;
            const ChatFirstSignal signal { parseChatSources(event->value(QStringLiteral("sources"))),
                parseMissingLectures(event->value(QStringLiteral("missing_lectures"))),
                ChatScope::fromJson(event->value(QStringLiteral("scope"))) };
            const QVariant questionId = event->value(QStringLiteral("question_id"));
            Change change;
            change.question = [questionId, signal](const ChatMessage &question) {
                ChatMessage next = withQuestion(question, ChatDelivery::Sent);
                // A missing question id or scope leaves the stored one as it is.
                if (questionId.typeId() == QMetaType::QString)
                    next.id = questionId.toString();
                if (signal.scope)
                    next.scope = signal.scope;
                return next;
            };
            change.answer = [id = answerId.toString(), signal](const std::optional<ChatMessage> &answer) {
                if (!answer)
                    return answer;
                ChatMessage next = *answer;
                next.id = id;
                next.generation = ChatGeneration::Streaming;
                next.sources = signal.sources;
                next.missingLectures = signal.missingLectures;
                return std::optional(next);
            };
            co_await m_store.updateTurn(attempt.epoch, attempt.conversationId, attempt.clientId, change);
            // The acceptance shows that the server has the conversation, so the record notes it; a
            // sample question sent no conversation id to note.
            if (!attempt.sample) {
                co_await m_store.updateRecord(attempt.epoch, attempt.conversationId, attempt.lectureKey,
                    [](const ChatConvRecord &record) { return record.copyWith({ .onServer = true }); });
            }
            continue;
        }

        // The done event may carry a last token, so the loop is left only after the token has been
        // added. That token is not shown separately, as finish writes the full buffer.
        if (event->value(QStringLiteral("done")) == QVariant(true)) {
            done = true;
            doneEvent = *event;
        }
        const QVariant token = event->value(QStringLiteral("token"));
        if (token.typeId() == QMetaType::QString && !token.toString().isEmpty()) {
            bufferBytes += utf8Size(token.toString());
            // Tested before the append, so the buffer itself never grows past the bound. After an
            // acceptance the text so far is kept and recovery asks for the rest.
            if (bufferBytes > maxAnswerBytes) {
                failure = std::make_exception_ptr(SseStreamError("answer past its bound"));
                break;
            }
            buffer.append(token.toString());
            // Text before the acceptance is held back: the server may yet refuse the question.
            if (!accepted && !attempt.sample)
                continue;
            unshown = true;
            const time::Micros arrived = time::clock().monotonic();
            // The first text is shown at once, later text at intervals. With an interval of 50 ms
            // and tokens at 0, 20 and 60 ms, the first shows at 0, the second when the wait runs
            // out at 50, and the third at about 100.
            if (!done && (!shownAt || arrived - *shownAt >= shownTextInterval)) {
                const bool shown = co_await showText(attempt, buffer);
                if (!shown) {
                    release(attempt);
                    co_return ChatSendDropped {};
                }
                unshown = false;
                shownAt = arrived;
            }
        }
        if (done)
            break;
    }
    release(attempt);

    // Someone else took the turn over while the stream ran.
    if (m_store.accountEpoch() != attempt.epoch)
        co_return ChatSendDropped {};
    const std::optional<ChatStore::Turn> turn = co_await m_store.turn(attempt.conversationId, attempt.clientId);
    if (!turn || turn->question.attempt != attempt.number || m_store.accountEpoch() != attempt.epoch)
        co_return ChatSendDropped {};

    // A sample answer may finish without an acceptance, matching the token branch above, which
    // does not hold its text back.
    if (done && (accepted || attempt.sample)) {
        ChatSendResult finished = co_await finish(attempt, buffer, doneEvent);
        co_return finished;
    }
    if (accepted && attempt.sample) {
        ChatSendResult lost = co_await notSent(attempt, ChatNotSentReason::NotReached, std::nullopt);
        co_return lost;
    }
    if (accepted) {
        Change change;
        // The full buffer is stored, including text that had not been shown yet, and the answer is
        // marked as finishing while its true end is unknown.
        change.answer = [buffer](const std::optional<ChatMessage> &answer) {
            if (!answer)
                return answer;
            ChatMessage next = *answer;
            next.content = buffer;
            next.generation = ChatGeneration::Finishing;
            return std::optional(next);
        };
        co_await m_store.updateTurn(attempt.epoch, attempt.conversationId, attempt.clientId, change);
        co_return ChatSendNeedsRecovery {};
    }
    // A done before the acceptance is not trusted, nor a stream that ended or stalled without one.
    const ChatServerError error = failure && !done ? interpretChatError(failure) : ChatServerError(ChatErrUnknown {});
    ChatSendResult refused = co_await beforeAccept(attempt, error);
    co_return refused;
}

// Writes the final text and state in one update. An answer that ended in "error" or "aborted" is
// superseded if the conversation has a later question and incomplete if not; other reasons, or
// none, count as done.
QCoro::Task<ChatSendResult> ChatSender::finish(const Attempt &attempt, QString text, QVariantMap done)
{
    const std::optional<QString> reason
        = ChatMessage::normalizeFinishReason(done.value(QStringLiteral("finish_reason")));
    const QStringList next = parseSuggestedQuestions(done.value(QStringLiteral("next_questions")));
    ChatGeneration generation = ChatGeneration::Done;
    if (reason == QLatin1String("error") || reason == QLatin1String("aborted")) {
        const bool later = co_await m_store.hasLaterQuestion(attempt.conversationId, attempt.clientId);
        generation = later ? ChatGeneration::Superseded : ChatGeneration::Incomplete;
    }
    Change change;
    // Set here too, because a sample question can finish without the acceptance that normally
    // marks it as sent.
    change.question = [](const ChatMessage &question) { return withQuestion(question, ChatDelivery::Sent); };
    change.answer = [text, reason, generation, next](const std::optional<ChatMessage> &answer) {
        if (!answer)
            return answer;
        ChatMessage ended = *answer;
        ended.content = text;
        ended.finishReason = reason;
        ended.generation = generation;
        ended.suggestedQuestions = next;
        return std::optional(ended);
    };
    co_await m_store.updateTurn(attempt.epoch, attempt.conversationId, attempt.clientId, change);
    co_return ChatSendFinished { next };
}

QCoro::Task<ChatSendResult> ChatSender::notSent(
    const Attempt &attempt, ChatNotSentReason reason, std::optional<ChatServerError> error)
{
    Change change;
    change.question = [reason](const ChatMessage &question) {
        ChatMessage next = withQuestion(question, ChatDelivery::NotSent);
        next.notSentReason = reason;
        return next;
    };
    // Returning no message takes the answer out of the turn, so a question not sent stands without
    // an empty reply beneath it.
    change.answer = [](const std::optional<ChatMessage> &) { return std::optional<ChatMessage>(); };
    co_await m_store.updateTurn(attempt.epoch, attempt.conversationId, attempt.clientId, change);
    co_return ChatSendNotSent { std::move(error) };
}

// Settles a question whose stream gave no usable acceptance. Clear refusals mark it not sent, a
// later question supersedes it, and a busy server needs the ids compared. What is left has an
// unknown fate and goes to recovery, except for the sample and for a conversation that is gone.
QCoro::Task<ChatSendResult> ChatSender::beforeAccept(const Attempt &attempt, ChatServerError error)
{
    const auto unconfirmed
        = [] { return questionOnly([](const ChatMessage &q) { return withQuestion(q, ChatDelivery::Unconfirmed); }); };
    if (std::holds_alternative<ChatErrRejected>(error) || std::holds_alternative<ChatErrFolderGone>(error)
        || std::holds_alternative<ChatErrScopeEmpty>(error) || std::holds_alternative<ChatErrScopePreparing>(error)) {
        ChatSendResult refused = co_await notSent(attempt, ChatNotSentReason::Rejected, error);
        co_return refused;
    }
    if (std::holds_alternative<ChatErrRateLimited>(error)) {
        ChatSendResult refused = co_await notSent(attempt, ChatNotSentReason::Rate, error);
        co_return refused;
    }
    if (std::holds_alternative<ChatErrSuperseded>(error)) {
        Change change;
        change.question = [](const ChatMessage &q) { return withQuestion(q, ChatDelivery::Sent); };
        // The question is read beforehand because the answer's updater sees the answer alone, and
        // a turn without one needs the question to build an empty reply to mark as superseded.
        const std::optional<ChatStore::Turn> turn = co_await m_store.turn(attempt.conversationId, attempt.clientId);
        const std::optional<ChatMessage> question = turn ? std::optional(turn->question) : std::nullopt;
        change.answer = [question](const std::optional<ChatMessage> &answer) -> std::optional<ChatMessage> {
            if (!answer && !question)
                return answer;
            ChatMessage next = answer ? *answer : emptyAnswerTo(*question);
            next.generation = ChatGeneration::Superseded;
            return next;
        };
        co_await m_store.updateTurn(attempt.epoch, attempt.conversationId, attempt.clientId, change);
        co_return ChatSendSuperseded { attempt.text };
    }
    if (const auto *busy = std::get_if<ChatErrTurnInProgress>(&error)) {
        const std::optional<QString> namedQuestion = busy->questionId;
        // On a first send the busy answer is taken to be about another question, so no ids are
        // compared.
        if (!attempt.resend) {
            co_await notSent(attempt, ChatNotSentReason::Rejected, error);
            co_return ChatSendBusyConversation {};
        }
        // A resend may meet its own earlier attempt. If the turn's id is q7 and the server names
        // q7, that answer is awaited through recovery; if it names q9, the resend is marked not
        // sent; if either id is missing, the question becomes unconfirmed and recovery asks.
        const std::optional<ChatStore::Turn> turn = co_await m_store.turn(attempt.conversationId, attempt.clientId);
        const std::optional<QString> ownId = turn ? turn->question.id : std::nullopt;
        if (!ownId || !namedQuestion) {
            co_await m_store.updateTurn(attempt.epoch, attempt.conversationId, attempt.clientId, unconfirmed());
            co_return ChatSendNeedsRecovery {};
        }
        if (*ownId != *namedQuestion) {
            co_await notSent(attempt, ChatNotSentReason::Rejected, error);
            co_return ChatSendBusyConversation {};
        }
        // The server is still writing this very question's answer.
        Change change;
        change.question = [](const ChatMessage &q) { return withQuestion(q, ChatDelivery::Sent); };
        change.answer = [](const std::optional<ChatMessage> &answer) {
            if (!answer)
                return answer;
            ChatMessage next = *answer;
            next.generation = ChatGeneration::Finishing;
            return std::optional(next);
        };
        co_await m_store.updateTurn(attempt.epoch, attempt.conversationId, attempt.clientId, change);
        // The server is answering in this conversation, so it must have it, just as after an
        // acceptance.
        co_await m_store.updateRecord(attempt.epoch, attempt.conversationId, attempt.lectureKey,
            [](const ChatConvRecord &record) { return record.copyWith({ .onServer = true }); });
        co_return ChatSendNeedsRecovery {};
    }
    // The turn is left as it stands; the text goes back with the result for the caller to deal
    // with.
    if (std::holds_alternative<ChatErrConversationGone>(error))
        co_return ChatSendConversationGone { attempt.text };
    if (attempt.sample) {
        ChatSendResult lost = co_await notSent(attempt, ChatNotSentReason::NotReached, error);
        co_return lost;
    }
    co_await m_store.updateTurn(attempt.epoch, attempt.conversationId, attempt.clientId, unconfirmed());
    co_return ChatSendNeedsRecovery {};
}

} // namespace tavoni
