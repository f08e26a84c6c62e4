/*
 * Serves a lecture's quizzes, wrong-answer notes and self-check attempts from memory, so that a
 * write through one route shows up in the next read. A request passes the wrapper made in the
 * constructor, which revives the shared state, takes its mutex and turns the bearer token into a
 * user id, and then reaches a State method or a read lambda. Sets and self-checks live in a map by
 * user and lecture, while wrong-answer notes are kept as JSON text inside the library's task and
 * are rewritten there. The public setters and fixture methods change the same state under the same
 * mutex, so they can be called while requests run.
 */
#include "tests/fakebackend/fake_quiz_routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cmath>
#include <map>
#include <mutex>

namespace tavoni::fakebackend {

namespace {

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string compact(const QJsonDocument &document)
{
    return document.toJson(QJsonDocument::Compact).toStdString();
}

Reply ok(const QJsonObject &object)
{
    return Reply::json(200, compact(QJsonDocument(object)));
}

Reply error(int status, const char *code)
{
    return Reply::json(status, compact(QJsonDocument(QJsonObject { { "error", code } })));
}

// Gives nullopt both for text that does not parse and for valid JSON that is no object, such as an
// array, so callers answer 400 after a single check.
std::optional<QJsonObject> bodyObject(const RecordedRequest &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// The name has to be one of the ":name" placeholders of the route's path, because at() throws for
// a key that is not there. The value is percent-decoded, so "a%20b" arrives as "a b".
std::string param(const RecordedRequest &request, const char *name)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(request.params.at(name))).toStdString();
}

// Text that does not parse, or that holds something other than an array, comes back as an empty
// array, so callers can loop or append without a check.
QJsonArray arrayOf(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
}

// JSON has one number type and Qt hands it out as a double, so 3 and 3.0 both pass while 3.5 and
// the string "3" fail. Negative whole numbers pass too.
bool isWhole(const QJsonValue &value)
{
    return value.isDouble() && std::floor(value.toDouble()) == value.toDouble();
}

std::string now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// Any type other than "ox" and "multiple" falls through to the label for written questions, in
// step with the last branch of generatedItem.
const char *typeLabel(const QString &type)
{
    if (type == u"ox")
        return "O/X";
    if (type == u"multiple")
        return "객관식";
    return "서술";
}

/// A written question of the asked type; O/X and multiple choice carry a readable answer.
QJsonObject generatedItem(const QString &type, int number)
{
    // The id depends on the number alone, so question 1 has id 1001 in every generated set. Within
    // a set it is "item_no" that recorded attempts are matched by.
    QJsonObject item { { "id", 1000 + number }, { "item_no", number }, { "type", type },
        { "question", QStringLiteral("%1 문제 %2").arg(QString::fromUtf8(typeLabel(type))).arg(number) },
        { "explanation", QStringLiteral("해설 %1").arg(number) } };
    if (type == u"multiple") {
        item.insert("options", QJsonArray { "가", "나", "다", "라" });
        // The letter follows the number modulo 4 and so stays within the four options: question 1
        // gives B, 2 gives C, 3 gives D and 4 gives A.
        item.insert("answer", QString(QChar(u'A' + (number % 4))));
    } else if (type == u"ox") {
        // Odd numbers are answered O and even ones X, so a test can tell the right answer from the
        // item number.
        item.insert("answer", number % 2 ? "O" : "X");
    } else {
        item.insert("answer", QStringLiteral("모범 답 %1").arg(number));
    }
    return item;
}

// A set and the answers given to it. The two are kept apart: recording an attempt leaves the set's
// itemsJson as it was added, and entryOf joins them when a list is asked for.
struct StoredSet
{
    FakeQuizSet set;
    /// item_no → {"is_correct", "user_answer"}.
    std::map<qint64, QJsonObject> attempts;
};

// What one user has for one lecture. Raw texts sit in vectors of their own so that they can be
// listed after the regular entries without being parsed into the typed form.
struct LectureQuizzes
{
    std::vector<StoredSet> sets;
    // These entries take no part in the set cap, and recordAttempt does not search them, so an
    // attempt for an id that appears only here is answered 404.
    std::vector<std::string> rawEntries;
    /// In the order first recorded.
    std::vector<std::pair<QString, QJsonObject>> selfChecks;
    // Listed by the attempts route, but left out of selfCheckAttemptsJson, which shows what was
    // recorded through PUT.
    std::vector<std::string> rawSelfChecks;
};

// Builds one element of the "sessions" array by parsing the stored items afresh and laying the
// recorded attempts over them. The result is a new value; the stored set is not changed.
QJsonObject entryOf(const StoredSet &stored)
{
    QJsonArray items;
    for (const QJsonValue &value : arrayOf(stored.set.itemsJson)) {
        QJsonObject item = value.toObject();
        // An item without a numeric "item_no" reads as 0 here, so it would pick up an attempt
        // recorded for number 0.
        const auto attempt = stored.attempts.find(item.value("item_no").toInteger());
        // Inserting replaces an "attempt" the item text already carried, so a recorded answer wins
        // over one that came with the fixture.
        if (attempt != stored.attempts.end())
            item.insert("attempt", attempt->second);
        items.append(item);
    }
    // The count is worked out from the recorded attempts on each call, not stored. Answering item
    // 1 wrongly and then correctly therefore moves it from 0 to 1, with no counter to keep in
    // step.
    int correct = 0;
    for (const auto &[itemNo, attempt] : stored.attempts)
        correct += attempt.value("is_correct").toBool() ? 1 : 0;
    return QJsonObject { { "session",
                             QJsonObject { { "id", qs(stored.set.id) }, { "quiz_type", qs(stored.set.quizType) },
                                 { "difficulty", qs(stored.set.difficulty) },
                                 { "created_at", qs(stored.set.createdAt) }, { "correct_count", correct } } },
        { "items", items } };
}

QJsonArray setList(const LectureQuizzes &quizzes)
{
    QJsonArray list;
    for (const StoredSet &stored : quizzes.sets)
        list.append(entryOf(stored));
    // The brackets make a one-element array of the text, because QJsonDocument takes just an
    // object or an array at the top level. That lets a bare string or number through as an entry.
    // If the text does not parse, the array is empty and at(0) yields an undefined value instead
    // of failing.
    for (const std::string &raw : quizzes.rawEntries)
        list.append(QJsonDocument::fromJson(QByteArray::fromStdString("[" + raw + "]")).array().at(0));
    return list;
}

} // namespace

// The data behind the routes. Its methods do not lock: they expect the caller to hold the mutex,
// and taking it again inside them would deadlock because std::mutex is not recursive.
struct FakeQuizRoutes::State
{
    State(const FakeAuthService &service, FakeLibraryRoutes &routes)
        : auth(service)
        , library(routes)
    {
    }

    const FakeAuthService &auth;
    // Held by reference, like auth, so both have to outlive this state. A handler that is still
    // running can keep the state alive a little longer than the FakeQuizRoutes object.
    FakeLibraryRoutes &library;
    mutable std::mutex mutex;
    QuizGeneration generation = QuizGeneration::Generate;
    int setCap = 0;
    std::map<std::string, std::map<std::string, LectureQuizzes>> quizzes; // user → lecture → quizzes

    // The scheme is compared with its case and the space, so "bearer x" is refused. The rfind at
    // position 0 is a starts-with test, and 7 is the length of "Bearer ". What the token check
    // returns is used as the user id that keys the maps.
    std::optional<std::string> userOf(const RecordedRequest &request) const
    {
        const std::optional<std::string> header = request.header("Authorization");
        if (!header || header->rfind("Bearer ", 0) != 0)
            return std::nullopt;
        return auth.isAccessTokenValid(header->substr(7));
    }

    /// The lecture a request names, when the user has it outside the trash.
    std::optional<FakeTask> lectureOf(const std::string &user, const std::string &lectureId) const
    {
        std::optional<FakeTask> task = library.task(user, lectureId);
        if (task && task->deletedAt)
            return std::nullopt;
        return task;
    }

    // Stores a set without looking at the cap or at whether the library knows the lecture;
    // generate checks both before it calls here. An empty id becomes "qs_" plus 12 hex digits, and
    // an empty creation time becomes the current one. Given values are kept as they are.
    std::string add(const std::string &user, const std::string &lectureId, FakeQuizSet set)
    {
        if (set.id.empty())
            set.id = "qs_" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
        if (set.createdAt.empty())
            set.createdAt = now();
        quizzes[user][lectureId].sets.push_back({ set, {} });
        return set.id;
    }

    // Checks run from the request to the server's condition: body, lecture, configured outcome,
    // cap. The set is stored after all of them, so a refused request leaves the list as it was.
    Reply generate(const std::string &user, const RecordedRequest &request)
    {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value("lecture_id").isString() || !body->value("question_type").isString()
            || !isWhole(body->value("count")))
            return error(400, "INVALID_BODY");
        const std::string lectureId = body->value("lecture_id").toString().toStdString();
        if (!lectureOf(user, lectureId))
            return error(404, "TASK_NOT_FOUND");
        // The error outcomes return ahead of the cap, so a full lecture under RateLimited answers
        // 429 and not QUIZ_CAP_REACHED.
        switch (generation) {
        case QuizGeneration::ConsentRequired:
            return error(403, "AI_CONSENT_REQUIRED");
        case QuizGeneration::NotReady:
            return error(409, "TASK_NOT_READY");
        case QuizGeneration::RateLimited:
            return error(429, "RATE_LIMITED");
        case QuizGeneration::ServerError:
            return error(500, "INTERNAL");
        case QuizGeneration::Generate:
        case QuizGeneration::WithoutSessionId:
            break;
        }
        // With a cap of 2, the first two requests succeed and the third finds two sets and is
        // refused. Sets put in through addSet count as well, since they share the vector.
        if (setCap > 0 && int(quizzes[user][lectureId].sets.size()) >= setCap)
            return error(409, "QUIZ_CAP_REACHED");
        const QString type = body->value("question_type").toString();
        QJsonArray items;
        // A count of 0 or less runs no round, and the set is then stored with an empty item list.
        for (int number = 1; number <= body->value("count").toInt(); ++number)
            items.append(generatedItem(type, number));
        // Id and creation time stay empty for add to fill in, and the difficulty stays at the
        // struct's default.
        FakeQuizSet set;
        set.quizType = type.toStdString();
        set.itemsJson = compact(QJsonDocument(items));
        const std::string id = add(user, lectureId, set);
        QJsonObject answer { { "questions", items } };
        // The set has been stored at this point in both cases, so a client that gets no id can
        // still find the set through the list route.
        if (generation != QuizGeneration::WithoutSessionId)
            answer.insert("session_id", qs(id));
        return ok(answer);
    }

    // The path names a set but no lecture, so the search goes through all of the user's lectures
    // and stops at the first set with the id.
    Reply recordAttempt(const std::string &user, const RecordedRequest &request)
    {
        const std::string setId = param(request, "sessionId");
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !isWhole(body->value("item_no")) || !body->value("is_correct").isBool())
            return error(400, "INVALID_BODY");
        for (auto &[lectureId, lecture] : quizzes[user]) {
            for (StoredSet &stored : lecture.sets) {
                if (stored.set.id != setId)
                    continue;
                // Assigning by item number makes a replayed write harmless: the second answer to
                // item 3 replaces the first instead of adding to it. A body without "user_answer"
                // yields an undefined value, which Qt does not store, so the key is then absent.
                stored.attempts[body->value("item_no").toInteger()]
                    = QJsonObject { { "is_correct", body->value("is_correct") },
                          { "user_answer", body->value("user_answer") } };
                return ok({ { "correct", body->value("is_correct") } });
            }
        }
        return error(404, "QUIZ_NOT_FOUND");
    }

    /// Rewrites the lecture's wrong-answer notes: `change` gets them and the lecture and answers the reply.
    template<typename Change> Reply changeNotes(const std::string &user, const std::string &lectureId, Change change)
    {
        // The optional holds a copy of the task, so edits to it reach the library through the
        // addTask call below and not before.
        std::optional<FakeTask> task = lectureOf(user, lectureId);
        if (!task)
            return error(404, "TASK_NOT_FOUND");
        QJsonArray notes = arrayOf(task->wrongNotesJson);
        // The notes are written back whatever reply the callable gives, so a callable that means
        // to refuse has to leave the array untouched.
        const Reply reply = change(notes);
        task->wrongNotesJson = compact(QJsonDocument(notes));
        library.addTask(user, *task);
        return reply;
    }

    // The default of -1 keeps a note without "question_index" from passing for question 0, which a
    // plain toInteger() would make of it.
    static bool sameNote(const QJsonValue &note, const QJsonValue &sessionId, qint64 index)
    {
        return note.toObject().value("quiz_session_id") == sessionId
            && note.toObject().value("question_index").toInteger(-1) == index;
    }

    // Creates or replaces: session id and question index together identify a note, so sending the
    // same note twice leaves one in the list.
    Reply createNote(const std::string &user, const RecordedRequest &request)
    {
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!body || !body->value("lecture_id").isString() || !body->value("quiz_session_id").isString()
            || !isWhole(body->value("question_index")) || !body->value("question_json").isObject())
            return error(400, "INVALID_BODY");
        const QJsonValue sessionId = body->value("quiz_session_id");
        const qint64 index = body->value("question_index").toInteger();
        return changeNotes(user, body->value("lecture_id").toString().toStdString(), [&](QJsonArray &notes) {
            QJsonObject note { { "quiz_session_id", sessionId }, { "question_index", index },
                { "question_json", body->value("question_json") }, { "user_answer", body->value("user_answer") },
                { "created_at", qs(now()) } };
            for (qsizetype i = 0; i < notes.size(); ++i) {
                if (sameNote(notes.at(i), sessionId, index)) {
                    // The first creation time survives a replacement, so a replayed write does not
                    // make an old note look new. The note also keeps its position in the array.
                    note.insert("created_at", notes.at(i).toObject().value("created_at"));
                    notes.replace(i, note);
                    return ok({ { "ok", true } });
                }
            }
            notes.append(note);
            return ok({ { "ok", true } });
        });
    }

    // Answers ok even when no note matches, so a repeated delete succeeds like the first one.
    Reply deleteNote(const std::string &user, const RecordedRequest &request)
    {
        bool digits = false;
        // An index that is empty or not a number, such as "abc", leaves the flag false and is
        // refused before the lecture is looked up.
        const qint64 index = qs(param(request, "questionIndex")).toLongLong(&digits);
        if (!digits)
            return error(400, "INVALID_INDEX");
        const QJsonValue sessionId = qs(param(request, "quizSessionId"));
        return changeNotes(user, param(request, "lectureId"), [&](QJsonArray &notes) {
            // Runs from the back because removeAt shifts the later elements down; going forward
            // would skip the element after each removal. It does not stop at the first match, so
            // duplicates go as well.
            for (qsizetype i = notes.size() - 1; i >= 0; --i) {
                if (sameNote(notes.at(i), sessionId, index))
                    notes.removeAt(i);
            }
            return ok({ { "ok", true } });
        });
    }

    // The lecture is checked before the body here, so a bad body for an unknown lecture is
    // answered 404, not 400.
    Reply putSelfCheck(const std::string &user, const RecordedRequest &request)
    {
        const std::string lectureId = param(request, "lectureId");
        const std::optional<QJsonObject> body = bodyObject(request);
        if (!lectureOf(user, lectureId))
            return error(404, "TASK_NOT_FOUND");
        if (!body || !body->value("is_correct").isBool())
            return error(400, "INVALID_BODY");
        const QString key = qs(param(request, "checkKey"));
        const QJsonObject attempt { { "check_key", key }, { "is_correct", body->value("is_correct") },
            { "user_answer", body->value("user_answer") }, { "updated_at", qs(now()) } };
        auto &list = quizzes[user][lectureId].selfChecks;
        // A linear search over a vector keeps the order of first recording, which a map by key
        // would lose. A repeated key is overwritten in place and gets a new "updated_at".
        for (auto &[existing, stored] : list) {
            if (existing == key) {
                stored = attempt;
                return ok({ { "ok", true } });
            }
        }
        list.emplace_back(key, attempt);
        return ok({ { "ok", true } });
    }
};

FakeQuizRoutes::FakeQuizRoutes(FakeBackend &backend, const FakeAuthService &auth, FakeLibraryRoutes &library)
    : m_state(std::make_shared<State>(auth, library))
{
    // The handlers hold the state weakly: they may outlive this object on the backend's threads.
    std::weak_ptr<State> weak = m_state;
    // The backend is captured by reference for use during construction, while the stored handler
    // copies the weak pointer and the answer, so nothing in it refers to this constructor's
    // locals.
    const auto route = [&backend, weak](const char *method, const char *path, auto answer) {
        backend.on(method, path, [weak, answer](const RecordedRequest &request) {
            // The shared pointer keeps the state alive until the handler returns. It is declared
            // before the lock, so the mutex is released before the last reference can go away.
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return Reply::json(503, R"({"error":"SHUTTING_DOWN"})");
            // Held until the answer is built, so requests are handled one at a time and a method
            // may change several parts of the state without another request seeing it halfway.
            std::lock_guard lock(state->mutex);
            const std::optional<std::string> user = state->userOf(request);
            if (!user)
                return Reply::json(401, R"({"error":"UNAUTHORIZED"})");
            return answer(*state, *user, request);
        });
    };
    // The reads of one lecture: an unknown or trashed lecture is 404 before the route's own answer runs.
    const auto lectureRead = [&route](const char *path, const char *key, auto list) {
        route("GET", path, [key, list](State &state, const std::string &user, const RecordedRequest &request) {
            const std::string lectureId = param(request, "lectureId");
            const std::optional<FakeTask> task = state.lectureOf(user, lectureId);
            if (!task)
                return error(404, "TASK_NOT_FOUND");
            // The subscripts create an empty record for a lecture that has no quizzes yet, so the
            // list functions get a valid reference and answer an empty array.
            return ok({ { key, list(state.quizzes[user][lectureId], *task) } });
        });
    };

    route("POST", "/api/v1/questions", [](State &state, const std::string &user, const RecordedRequest &request) {
        return state.generate(user, request);
    });
    lectureRead("/api/v1/lectures/:lectureId/quizzes", "sessions",
        [](const LectureQuizzes &quizzes, const FakeTask &) { return setList(quizzes); });
    // These come from the task just fetched from the library, not from the quiz map, so they
    // include changes made to the task elsewhere.
    lectureRead("/api/v1/lectures/:lectureId/wrong-notes", "wrong_notes",
        [](const LectureQuizzes &, const FakeTask &task) { return arrayOf(task.wrongNotesJson); });
    lectureRead("/api/v1/lectures/:lectureId/self-check/attempts", "attempts",
        [](const LectureQuizzes &quizzes, const FakeTask &) {
            QJsonArray list;
            for (const auto &[key, attempt] : quizzes.selfChecks)
                list.append(attempt);
            for (const std::string &raw : quizzes.rawSelfChecks)
                list.append(QJsonDocument::fromJson(QByteArray::fromStdString("[" + raw + "]")).array().at(0));
            return list;
        });

    // The writes the offline edit queue replays; each changes what the reads above answer.
    route("POST", "/api/v1/quizzes/:sessionId/attempts",
        [](State &state, const std::string &user, const RecordedRequest &request) {
            return state.recordAttempt(user, request);
        });
    route("POST", "/api/v1/wrong-notes", [](State &state, const std::string &user, const RecordedRequest &request) {
        return state.createNote(user, request);
    });
    route("DELETE", "/api/v1/lectures/:lectureId/wrong-notes/:quizSessionId/:questionIndex",
        [](State &state, const std::string &user, const RecordedRequest &request) {
            return state.deleteNote(user, request);
        });
    route("PUT", "/api/v1/lectures/:lectureId/self-check/attempts/:checkKey",
        [](State &state, const std::string &user, const RecordedRequest &request) {
            return state.putSelfCheck(user, request);
        });
}

// Gives up the owning reference. Handlers that are called after the state is gone answer 503.
FakeQuizRoutes::~FakeQuizRoutes() = default;

void FakeQuizRoutes::setGeneration(QuizGeneration generation)
{
    std::lock_guard lock(m_state->mutex);
    m_state->generation = generation;
}

// Takes effect at the next generation request. Sets beyond a lowered cap stay in the list.
void FakeQuizRoutes::setSetCap(int setsPerLecture)
{
    std::lock_guard lock(m_state->mutex);
    m_state->setCap = setsPerLecture;
}

// Lets a test put a set in place directly, past the cap and the lecture check that the generation
// route applies.
std::string FakeQuizRoutes::addSet(const std::string &userId, const std::string &lectureId, FakeQuizSet set)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->add(userId, lectureId, std::move(set));
}

void FakeQuizRoutes::addRawSetEntry(const std::string &userId, const std::string &lectureId, std::string json)
{
    std::lock_guard lock(m_state->mutex);
    m_state->quizzes[userId][lectureId].rawEntries.push_back(std::move(json));
}

void FakeQuizRoutes::addRawSelfCheckAttempt(const std::string &userId, const std::string &lectureId, std::string json)
{
    std::lock_guard lock(m_state->mutex);
    m_state->quizzes[userId][lectureId].rawSelfChecks.push_back(std::move(json));
}

// Looks the user and lecture up with find and count instead of subscripts, so asking about an
// unknown lecture gives "[]" and creates no record.
std::string FakeQuizRoutes::setListJson(const std::string &userId, const std::string &lectureId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto user = m_state->quizzes.find(userId);
    if (user == m_state->quizzes.end() || !user->second.count(lectureId))
        return "[]";
    return compact(QJsonDocument(setList(user->second.at(lectureId))));
}

// The object is keyed by check key, and QJsonObject sorts its keys, so the order of recording is
// not visible here. Without any attempts the text is "{}".
std::string FakeQuizRoutes::selfCheckAttemptsJson(const std::string &userId, const std::string &lectureId) const
{
    std::lock_guard lock(m_state->mutex);
    QJsonObject byKey;
    const auto user = m_state->quizzes.find(userId);
    if (user != m_state->quizzes.end() && user->second.count(lectureId)) {
        for (const auto &[key, attempt] : user->second.at(lectureId).selfChecks)
            byKey.insert(key, attempt);
    }
    return compact(QJsonDocument(byKey));
}

// Meant to be called once per user: a second call would append the same sets and raw texts again.
std::string FakeQuizRoutes::seedQuizFixtures(const std::string &userId)
{
    FakeTask lecture;
    lecture.id = "L1";
    lecture.title = "세포 생물학";
    lecture.status = "completed";
    lecture.progress = 1;
    lecture.completedAt = "2026-03-01T09:00:00.000Z";
    lecture.result = FakeResult {};
    // The first note refers to index 1 of "qs_81", which counted from zero is the item with id 12
    // below. The second has neither a question index nor a question.
    lecture.wrongNotesJson = R"([{"quiz_session_id":"qs_81","question_index":1,)"
                             R"("question_json":{"id":12,"type":"ox","question":"세포막은 이중층이다.",)"
                             R"("options":null,"correctAnswer":0,"answer":"O","explanation":""},)"
                             R"("user_answer":"1","created_at":"2026-03-01T09:31:00.000Z"},)"
                             R"({"quiz_session_id":"qs_81","user_answer":"0"}])";
    m_state->library.addTask(userId, lecture);

    std::lock_guard lock(m_state->mutex);
    // The first item brings its own "attempt" in the text, so it is listed as answered until a
    // recorded attempt for item 1 replaces it. The second item has no "type" of its own.
    m_state->add(userId, lecture.id,
        { "qs_81", "ox", "medium", "2026-03-01T09:30:00.000Z",
            R"([{"id":11,"item_no":1,"type":"ox","question":"핵은 세포 소기관이다.","answer":"O",)"
            R"("explanation":"","attempt":{"is_correct":true,"user_answer":"0"}},)"
            R"({"id":12,"item_no":2,"question":"세포막은 이중층이다.","answer":"O","explanation":""}])" });
    m_state->add(userId, lecture.id,
        { "qs_82", "multiple", "medium", "2026-03-01T09:40:00.000Z",
            R"([{"id":21,"item_no":1,"question":"에너지를 만드는 곳은?","options":["핵","미토콘드리아","리보솜"],)"
            R"("answer":"B","explanation":""}])" });
    // The record exists since the add calls above, and references into a std::map stay valid while
    // other entries are added.
    LectureQuizzes &quizzes = m_state->quizzes[userId][lecture.id];
    // This session has no "id", unlike the next one, which is complete apart from its empty item
    // list.
    quizzes.rawEntries.push_back(
        R"({"session":{"quiz_type":"multiple","created_at":"2026-03-01T09:50:00.000Z"},"items":[]})");
    quizzes.rawEntries.push_back(R"({"session":{"id":"qs_84","quiz_type":"multiple",)"
                                 R"("created_at":"2026-03-01T10:00:00.000Z"},"items":[]})");
    quizzes.rawSelfChecks.push_back(R"({"check_key":"b30b293dd45f","is_correct":true,"user_answer":"알았다",)"
                                    R"("updated_at":"2026-03-01T09:32:00.000Z"})");
    // Carries no "updated_at", so a reader has to cope with an attempt without a time.
    quizzes.rawSelfChecks.push_back(R"({"check_key":"ec35fe729f6a","is_correct":false,"user_answer":"몰랐다"})");
    return lecture.id;
}

} // namespace tavoni::fakebackend
