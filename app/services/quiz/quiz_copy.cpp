/*
 * Keeps the device's copy of a lecture's quiz sets, wrong-answer notes and self-check attempts in
 * the local database. Server lists come in through the replace methods, which read the stored rows
 * inside the write, let planServerListReplacement choose what to delete and what to put, and
 * shield edits the server has not seen. Answers given on the device come in through
 * applySolveResult, saveSession and putSelfCheckAttempt. Reads and watches convert the rows
 * through the same counted parse, so one unreadable row does not hide the rest.
 */
#include "app/services/quiz/quiz_copy.h"

#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/core/list_parse.h"
#include "app/data/local_database.h"
#include "app/services/quiz/quiz_rows.h"
#include "app/services/session/lecture_data_write.h"
#include "app/services/session/purged_lectures.h"
#include "app/services/session/server_list_replacement.h"
#include "platform/db/query.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace tavoni {

namespace {

using Session = QuizSessionEntity;
using Note = WrongAnswerEntity;
using Attempt = SelfCheckAttemptEntity;

template<typename T> QList<T> listOf(const std::vector<T> &rows)
{
    return QList<T>(rows.begin(), rows.end());
}

template<typename T> std::vector<std::int64_t> idsOf(const QList<T> &rows)
{
    std::vector<std::int64_t> ids;
    for (const T &row : rows)
        ids.push_back(row.id);
    return ids;
}

/// The rows converted through the list parse under `site` with the lecture as scope: a row that no longer
/// converts is left out and counted.
template<typename Row, typename Convert>
auto convertRows(ListParseLedger &ledger, const std::vector<Row> &rows, Convert convert, ListParseSite site,
    const QString &lectureId)
{
    // The parse gets the positions of the rows instead of the rows, and convertAt looks each one
    // up. With three rows the places are 0, 1 and 2, and if row 1 fails to convert, the result
    // holds rows 0 and 2 in that order.
    QVariantList places;
    for (std::size_t i = 0; i < rows.size(); ++i)
        places.append(qulonglong(i));
    const auto convertAt = [&](const QVariant &place) { return convert(rows.at(place.toULongLong())); };
    return parseItems(ledger, places, convertAt, site, lectureId).items;
}

/// Answers still queued for the set laid over its questions: the server has not seen them, so its copy of the set
/// is older than the device's.
QuizSession withQueuedAnswers(QuizSession set, const QHash<QString, QMap<qint64, QueuedQuizAnswer>> &queued)
{
    const auto answers = queued.constFind(set.key());
    if (answers == queued.constEnd())
        return set;
    for (qsizetype position = 0; position < set.items.size(); ++position) {
        // The answers are keyed by the question's item number, which need not equal its position
        // in the list.
        const auto answer = answers->constFind(set.items.at(position).itemNoAt(position));
        if (answer != answers->constEnd())
            set.items[position] = set.items.at(position).copyWithAttempt(answer->correct, answer->userAnswer);
    }
    return set;
}

/// A server note as a row; FormatError when an item the note needs is missing or unreadable. A note whose
/// question cannot be read would fail every later read of the lecture's notes, so it is never stored.
Note noteRow(const QString &lectureId, const QJsonValue &value)
{
    // Each check throws FormatError, which makes the parse drop this one note and count it. The
    // count matters later: replaceWrongAnswersFromServer deletes nothing after a drop.
    if (!value.isObject())
        throw FormatError(QStringLiteral("오답 항목이 객체가 아니다"));
    const QJsonObject note = value.toObject();
    const QJsonValue sessionId = note.value(QStringLiteral("quiz_session_id"));
    const QJsonValue index = note.value(QStringLiteral("question_index"));
    if (!sessionId.isString())
        throw FormatError(QStringLiteral("quiz_session_id가 문자열이 아니다"));
    // A number such as 1.5 is refused here, before toInteger would turn it into a default value.
    if (!isJsonInteger(index.toVariant()))
        throw FormatError(QStringLiteral("question_index가 정수가 아니다"));
    const QJsonValue question = note.value(QStringLiteral("question_json"));
    QString questionJson;
    // The server's question may be a string holding JSON or a nested object. Both end up as JSON
    // text in the row.
    if (question.isString()) {
        questionJson = question.toString();
        // The parsed question is thrown away: the call is made for the exception it raises on an
        // unreadable question.
        QuizQuestion::fromJson(QJsonDocument::fromJson(questionJson.toUtf8()).object());
        // object() gives an empty object for text that holds an array or no JSON, so the form
        // needs a test of its own.
        if (!QJsonDocument::fromJson(questionJson.toUtf8()).isObject())
            throw FormatError(QStringLiteral("question_json이 객체가 아니다"));
    } else {
        QuizQuestion::fromJson(question);
        questionJson = QString::fromUtf8(QJsonDocument(question.toObject()).toJson(QJsonDocument::Compact));
    }
    Note row;
    row.lectureId = lectureId;
    row.quizSessionId = sessionId.toString();
    row.questionIndex = index.toInteger();
    row.questionJson = questionJson;
    const QJsonValue answer = note.value(QStringLiteral("user_answer"));
    // An answer that is missing or no string does not cost the note: it is stored with a null
    // string.
    row.userAnswer = answer.isString() ? answer.toString() : QString();
    const QJsonValue createdAt = note.value(QStringLiteral("created_at"));
    // Without a date the row keeps none, and the next wrong answer to the question fills it in
    // through applySolveResult.
    if (createdAt.isString())
        row.createdAt = time::parseIso(createdAt.toString());
    return row;
}

// Gives null when the local database is not open.
template<typename E> db::ChangeWatcher *changesOf()
{
    db::Database *database = LocalDatabase::tryInstance();
    return database ? database->collection<E>().watch() : nullptr;
}

/// The poll of a watch: reads the lecture's rows with `read`, tells `onValue` their conversion.
template<typename Row, typename Value, typename Read, typename Convert>
QuizLectureWatch::Poll pollOf(QString lectureId, QPointer<ListParseLedger> ledger, ListParseSite site, Read read,
    Convert convert, std::function<void(const QList<Value> &)> onValue)
{
    // The closure copies all it uses, because it runs long after this call has returned. The
    // ledger is held by a QPointer, so its end is noticed.
    return [=]() -> std::pair<QByteArray, std::function<void()>> {
        db::Database *database = LocalDatabase::tryInstance();
        // Both are looked up at each poll, as either can go away while the watch lives.
        if (!database || !ledger)
            throw std::runtime_error("the local database is closed");
        std::vector<Row> rows = read(*database, lectureId);
        // The signature is taken before the rows are moved into the second closure. Conversion
        // waits in that closure, so a caller that sees an unchanged signature can skip it.
        QByteArray signature = QuizRows::signatureOf(rows);
        return { signature, [=, rows = std::move(rows)] {
                    // The ledger may have gone between the poll and this call, and then no value
                    // is told.
                    if (ledger)
                        onValue(convertRows(*ledger, rows, convert, site, lectureId));
                } };
    };
}

} // namespace

QuizCopy::QuizCopy(KeyedRefreshGuard &localWrites, ListParseLedger &ledger)
    : m_localWrites(localWrites)
    , m_ledger(ledger)
{
}

void QuizCopy::replaceSessionsFromServer(const QString &lectureId, const QList<QuizSession> &sets,
    const StillValid &stillValid, const QuizSetListRules &rules)
{
    // Queued answers are laid over the server's sets before the plan is made, so writing a set
    // does not wipe an answer that is still waiting to be sent.
    QList<Session> incoming;
    for (const QuizSession &set : sets)
        incoming.append(QuizRows::sessionRow(withQueuedAnswers(set, rules.queuedAnswers)));
    writeLectureData(lectureId, stillValid, [&](db::Database &database, db::WriteTxn &txn) {
        // Reading the stored rows inside the write keeps the plan in step with the rows it
        // changes.
        const QList<Session> stored = listOf(QuizSessionQueries::ofLecture(database, lectureId));
        ServerListReplacementKeys keys;
        if (rules.keepDeviceSets) {
            for (const Session &row : stored) {
                // A set without a server id may be unknown to the server, so its absence from the
                // server's list is no reason to delete it.
                if (!row.serverSessionId)
                    keys.keepLocalKeys.insert(QuizRows::sessionKey(row));
            }
        }
        auto plan = planServerListReplacement(
            stored, &QuizRows::sessionKey, incoming, &QuizRows::sessionKey, rules.allowDelete, keys);
        const auto collection = database.collection<Session>();
        collection.removeAll(txn, idsOf(plan.localRowsToDelete));
        for (Session &row : plan.serverRowsToWrite)
            collection.put(txn, row);
    });
}

void QuizCopy::replaceWrongAnswersFromServer(
    const QString &lectureId, const QJsonArray &wrongNotes, const StillValid &stillValid, const QuizQueuedEdits &queued)
{
    const ParsedList<Note> parsed = parseItems(
        m_ledger, wrongNotes, [&](const QJsonValue &item) { return noteRow(lectureId, item); },
        ListParseSite::wrongAnswers, lectureId);
    writeLectureData(lectureId, stillValid, [&](db::Database &database, db::WriteTxn &txn) {
        const QList<Note> stored = listOf(WrongAnswerQueries::ofLecture(database, lectureId));
        // Deleting is allowed only when each item was readable. If one of five notes is dropped,
        // the other four are written, but no stored note is deleted for being absent, since it may
        // be the unreadable one. The queued removals and additions go along as keys, so that an
        // older server list does not undo them.
        auto plan = planServerListReplacement(stored, &QuizRows::noteKey, parsed.items, &QuizRows::noteKey,
            parsed.dropped == 0, { queued.wrongNoteRemoves, queued.wrongNoteAdds });
        const auto collection = database.collection<Note>();
        collection.removeAll(txn, idsOf(plan.localRowsToDelete));
        for (Note &row : plan.serverRowsToWrite)
            collection.put(txn, row);
    });
}

void QuizCopy::replaceSelfCheckAttemptsFromServer(const QString &lectureId, const QList<SelfCheckAttempt> &attempts,
    time::Instant refreshStart, const QSet<QString> &queuedKeys, const QMap<QString, SelfCheckAttempt> &queuedAttempts,
    bool allowDelete, const StillValid &stillValid)
{
    const auto keyOf = [](const Attempt &row) { return row.checkKey.value(); };
    writeLectureData(lectureId, stillValid, [&](db::Database &database, db::WriteTxn &txn) {
        const QList<Attempt> stored = listOf(SelfCheckAttemptQueries::ofLecture(database, lectureId));
        // A key is protected when its answer is still queued or was given on the device since the
        // refresh began: the server's list may have been made before that answer.
        QSet<QString> protectedKeys = queuedKeys;
        for (const Attempt &row : stored) {
            // Equal times count as newer. For a refresh begun at 10:00:00, an answer of 10:00:00
            // or 10:00:02 is protected, and one of 09:59:58 only if it is queued.
            if (row.localAt && *row.localAt >= refreshStart)
                protectedKeys.insert(row.checkKey);
        }
        QList<Attempt> incoming;
        for (const SelfCheckAttempt &attempt : attempts) {
            // localAt stays empty on a row from the server, so the time test above does not take
            // it for an answer given on the device.
            Attempt row;
            row.lectureId = lectureId;
            row.checkKey = attempt.checkKey;
            row.isCorrect = attempt.isCorrect;
            row.userAnswer = attempt.userAnswer;
            row.updatedAt = attempt.updatedAt;
            incoming.append(row);
        }
        // The same keys go in twice, to keep the server from overwriting a protected row as well
        // as from deleting it.
        auto plan
            = planServerListReplacement(stored, keyOf, incoming, keyOf, allowDelete, { protectedKeys, protectedKeys });
        const auto collection = database.collection<Attempt>();
        collection.removeAll(txn, idsOf(plan.localRowsToDelete));
        // Tracks which keys have a row once the plan is carried out: the stored ones, less the
        // deleted, plus the written. It must be complete before the loop below looks for gaps.
        QSet<QString> present;
        for (const Attempt &row : stored)
            present.insert(row.checkKey);
        for (const Attempt &row : plan.localRowsToDelete)
            present.remove(row.checkKey);
        for (Attempt &row : plan.serverRowsToWrite) {
            collection.put(txn, row);
            present.insert(row.checkKey);
        }
        const time::Instant now = time::clock().now();
        // A queued answer may have no row at all. The plan does not bring it in, so its row is
        // built from the queue here.
        for (const QString &key : protectedKeys) {
            const auto queued = queuedAttempts.constFind(key);
            // Keys that already have a row are left alone, and a key queued without an attempt has
            // nothing to build a row from.
            if (present.contains(key) || queued == queuedAttempts.constEnd())
                continue;
            Attempt row;
            row.lectureId = lectureId;
            row.checkKey = key;
            row.isCorrect = queued->isCorrect;
            row.userAnswer = queued->userAnswer;
            // Marked as a device answer of this moment, so a refresh that began earlier does not
            // replace it.
            row.localAt = now;
            collection.put(txn, row);
        }
    });
}

bool QuizCopy::applySolveResult(bool correct, const QString &lectureId, qint64 position, const QuizQuestion &updated,
    const QString &setKey, const StillValid &stillValid, const QString &userAnswer, qint64 questionIndex,
    const QuizQuestion &shown)
{
    // The set and the note change in one write, so no reader finds a solved question with its old
    // note. The closure gives true only when a right answer removed a note.
    return writeLectureData(lectureId, stillValid, [&](db::Database &database, db::WriteTxn &txn) {
        for (Session &row : QuizSessionQueries::ofLecture(database, lectureId)) {
            // The caller's key may be the local or the server id, since a set can carry both.
            if (row.sessionId != setKey && row.serverSessionId != setKey)
                continue;
            QList<QuizQuestion> questions = QuizRows::questionsOf(row.questionsJson);
            // A position outside the set leaves the set as it is, but the note below is still
            // updated.
            if (position >= 0 && position < questions.size()) {
                questions[position] = updated;
                row.questionsJson = QuizRows::questionsJson(questions);
                database.collection<Session>().put(txn, row);
            }
            break;
        }
        // The refresh guard is reset for right and wrong answers alike, even when no set row
        // matched.
        m_localWrites.reset(lectureId);
        // The note is found by questionIndex, while the set above was changed by position. The two
        // numbers are separate arguments and must not be swapped.
        const std::optional<Note> note = WrongAnswerQueries::ofQuestion(database, setKey, questionIndex);
        if (correct) {
            if (note)
                database.collection<Note>().remove(txn, note->id);
            return note.has_value();
        }
        Note row;
        // Taking over the stored id makes the put replace the note, so a question answered wrongly
        // twice still has one note.
        if (note)
            row.id = note->id;
        row.lectureId = lectureId;
        row.quizSessionId = setKey;
        row.questionIndex = questionIndex;
        // The note holds the question as it was shown, not the updated one written into the set.
        row.questionJson = QString::fromUtf8(shown.toJsonText());
        row.userAnswer = userAnswer;
        // The first date stays: a question missed on Monday and again on Wednesday keeps Monday's.
        // The clock is read only for a new note or one stored without a date.
        row.createdAt = note && note->createdAt ? note->createdAt : std::optional(time::clock().now());
        database.collection<Note>().put(txn, row);
        return false;
    });
}

void QuizCopy::saveSession(const QuizSession &set, const StillValid &stillValid)
{
    writeLectureData(set.lectureId, stillValid, [&](db::Database &database, db::WriteTxn &txn) {
        Session row = QuizRows::sessionRow(set);
        for (const Session &stored : QuizSessionQueries::ofLecture(database, set.lectureId)) {
            // Sets are compared by key and not by local id, because the same set can be stored
            // under two local ids.
            if (QuizRows::sessionKey(stored) != set.key())
                continue;
            // The server's copy of this set already stands under another local id: it wins.
            if (stored.sessionId != set.id)
                return;
            // With the stored row's id the put replaces that row. Without a match the set is added
            // as a new row.
            row.id = stored.id;
            break;
        }
        database.collection<Session>().put(txn, row);
        // Reached only after a put: when the stored copy wins, the guard is left untouched.
        m_localWrites.reset(set.lectureId);
    });
}

void QuizCopy::putSelfCheckAttempt(
    const QString &checkKey, bool correct, const QString &lectureId, const std::optional<QString> &userAnswer)
{
    db::Database *database = LocalDatabase::tryInstance();
    // With the database closed the attempt is dropped without a word to the caller.
    if (!database)
        return;
    database->writeTxn([&](db::WriteTxn &txn) {
        const std::optional<Attempt> stored = SelfCheckAttemptQueries::ofQuestion(*database, lectureId, checkKey);
        Attempt row;
        // The old row is replaced under its id, and updatedAt is carried over because it is the
        // server's time, which a local answer does not change.
        if (stored) {
            row.id = stored->id;
            row.updatedAt = stored->updatedAt;
        }
        row.lectureId = lectureId;
        row.checkKey = checkKey;
        row.isCorrect = correct;
        row.userAnswer = userAnswer;
        // This time shields the answer in replaceSelfCheckAttemptsFromServer from a refresh that
        // began before it.
        row.localAt = time::clock().now();
        database->collection<Attempt>().put(txn, row);
    });
}

QSet<QString> QuizCopy::purgeLecture(const QString &lectureId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return {};
    return database->writeTxn([&](db::WriteTxn &txn) {
        // The ids are gathered before the rows go, since afterwards nothing links the lecture to
        // its sets. A set with local id a and server id b, and a note that names c, give a, b and
        // c.
        QSet<QString> setIds;
        const QList<Session> sets = listOf(QuizSessionQueries::ofLecture(*database, lectureId));
        const QList<Note> notes = listOf(WrongAnswerQueries::ofLecture(*database, lectureId));
        const QList<Attempt> attempts = listOf(SelfCheckAttemptQueries::ofLecture(*database, lectureId));
        for (const Session &row : sets) {
            setIds.insert(row.sessionId);
            if (row.serverSessionId)
                setIds.insert(*row.serverSessionId);
        }
        // Notes are asked too, as a note can outlast the row of its set.
        for (const Note &row : notes)
            setIds.insert(row.quizSessionId);
        // All three kinds go in one transaction, so a failure leaves no half-purged lecture.
        database->collection<Session>().removeAll(txn, idsOf(sets));
        database->collection<Note>().removeAll(txn, idsOf(notes));
        database->collection<Attempt>().removeAll(txn, idsOf(attempts));
        return setIds;
    });
}

QList<QuizSession> QuizCopy::getSessions(const QString &lectureId) const
{
    db::Database *database = LocalDatabase::tryInstance();
    // A closed database gives the same empty list as a lecture without sets.
    if (!database)
        return {};
    return convertRows(m_ledger, QuizSessionQueries::ofLecture(*database, lectureId), &QuizRows::sessionOf,
        ListParseSite::localQuizSessions, lectureId);
}

QList<WrongAnswer> QuizCopy::getWrongAnswers(const QString &lectureId) const
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return {};
    return convertRows(m_ledger, WrongAnswerQueries::ofLecture(*database, lectureId), &QuizRows::wrongAnswerOf,
        ListParseSite::localWrongAnswers, lectureId);
}

QList<SelfCheckAttempt> QuizCopy::getSelfCheckAttempts(const QString &lectureId) const
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return {};
    return convertRows(m_ledger, SelfCheckAttemptQueries::ofLecture(*database, lectureId), &QuizRows::attemptOf,
        ListParseSite::localSelfCheckAttempts, lectureId);
}

QuizLectureWatch *QuizCopy::watchSessions(const QString &lectureId, QObject *context,
    std::function<void(const QList<QuizSession> &)> onValue, QuizLectureWatch::OnError onError) const
{
    // Query, conversion and parse site are those of getSessions, so a watch and a single read
    // leave out the same rows. Change them together.
    return new QuizLectureWatch(changesOf<Session>(),
        pollOf<Session, QuizSession>(lectureId, &m_ledger, ListParseSite::localQuizSessions,
            &QuizSessionQueries::ofLecture, &QuizRows::sessionOf, std::move(onValue)),
        std::move(onError), context);
}

QuizLectureWatch *QuizCopy::watchWrongAnswers(const QString &lectureId, QObject *context,
    std::function<void(const QList<WrongAnswer> &)> onValue, QuizLectureWatch::OnError onError) const
{
    return new QuizLectureWatch(changesOf<Note>(),
        pollOf<Note, WrongAnswer>(lectureId, &m_ledger, ListParseSite::localWrongAnswers,
            &WrongAnswerQueries::ofLecture, &QuizRows::wrongAnswerOf, std::move(onValue)),
        std::move(onError), context);
}

QuizLectureWatch *QuizCopy::watchSelfCheckAttempts(const QString &lectureId, QObject *context,
    std::function<void(const QList<SelfCheckAttempt> &)> onValue, QuizLectureWatch::OnError onError) const
{
    return new QuizLectureWatch(changesOf<Attempt>(),
        pollOf<Attempt, SelfCheckAttempt>(lectureId, &m_ledger, ListParseSite::localSelfCheckAttempts,
            &SelfCheckAttemptQueries::ofLecture, &QuizRows::attemptOf, std::move(onValue)),
        std::move(onError), context);
}

QSet<QString> QuizCopy::lectureIdsWithWrongAnswers(const QStringList &lectureIds) const
{
    db::Database *database = LocalDatabase::tryInstance();
    // An empty list of lectures is answered without a query.
    if (!database || lectureIds.isEmpty())
        return {};
    return WrongAnswerQueries::lecturesWithNotes(*database, lectureIds);
}

} // namespace tavoni
