#pragma once

#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_library_routes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavoni::fakebackend {

/// How the question generation answers, where a test wants something else than a server that writes every set.
enum class QuizGeneration {
    /// A new set with its id and `count` questions of the asked type.
    Generate,
    /// As Generate, but the answer carries no "session_id".
    WithoutSessionId,
    /// 403 AI_CONSENT_REQUIRED.
    ConsentRequired,
    /// 409 with an error code other than the cap's.
    NotReady,
    /// 429.
    RateLimited,
    /// 500.
    ServerError,
};

/// One quiz set the server holds for a lecture.
struct FakeQuizSet
{
    /// Empty: a fresh id.
    std::string id;
    std::string quizType = "multiple";
    std::string difficulty = "medium";
    /// ISO 8601 in UTC; empty: when added.
    std::string createdAt;
    /// A JSON array text of server question items; the answers recorded since are laid into their "attempt".
    std::string itemsJson = "[]";
};

/// The backend's quiz routes for local runs and integration tests: the question generation (with the cap of sets
/// per lecture and the error answers of `QuizGeneration`), a lecture's quiz sets, wrong-answer notes and self-check
/// attempts, and the four writes the offline edit queue replays, which change what the reads answer. A lecture is a
/// task of `library`: its wrong-answer notes are the task's `wrongNotesJson`, which the initial sync lists too, and
/// an unknown or trashed lecture is 404. Every route wants a bearer token the fake authentication service issued
/// (401 otherwise). Thread-safe, like the backend.
class FakeQuizRoutes
{
public:
    FakeQuizRoutes(FakeBackend &backend, const FakeAuthService &auth, FakeLibraryRoutes &library);
    ~FakeQuizRoutes();
    FakeQuizRoutes(const FakeQuizRoutes &) = delete;
    FakeQuizRoutes &operator=(const FakeQuizRoutes &) = delete;

    void setGeneration(QuizGeneration generation);
    /// A lecture holding this many sets refuses another with 409 QUIZ_CAP_REACHED; 0: no cap.
    void setSetCap(int setsPerLecture);

    /// Adds a set to the lecture's list; returns its id.
    std::string addSet(const std::string &userId, const std::string &lectureId, FakeQuizSet set);
    /// An entry the set list names after the lecture's sets exactly as given (a JSON text), readable or not.
    void addRawSetEntry(const std::string &userId, const std::string &lectureId, std::string json);
    /// A self-check attempt the list names exactly as given (a JSON text), after those recorded.
    void addRawSelfCheckAttempt(const std::string &userId, const std::string &lectureId, std::string json);

    /// The lecture's sets as the list answers them (JSON text of the "sessions" array, raw entries included).
    std::string setListJson(const std::string &userId, const std::string &lectureId) const;
    /// The lecture's self-check attempts by check key as recorded through the PUT route (JSON object text).
    std::string selfCheckAttemptsJson(const std::string &userId, const std::string &lectureId) const;

    /// The small completed lecture "L1" of the user's library with a set list that drops one entry, one readable
    /// and one unreadable wrong-answer note and two self-check attempts; returns its id.
    std::string seedQuizFixtures(const std::string &userId);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
