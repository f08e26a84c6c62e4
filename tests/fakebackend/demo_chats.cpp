/*
 * Seeds chat conversations that match the lectures already in the fake library. seedDemoChats
 * reads the user's tasks once, adds a conversation for each usable lecture and then one unified
 * conversation, and finally installs the writer for new answers. The unified conversation and that
 * writer share one prebuilt sources string, so seeded and new unified answers cite the same
 * lectures. Lectures added to the library afterwards are not picked up.
 */
#include "tests/fakebackend/demo_chats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace tavoni::fakebackend {

namespace {

struct Lecture
{
    std::string id;
    std::string title;
};

FakeChatRow question(const std::string &text)
{
    return { .content = text };
}

FakeChatRow answer(const std::string &text, const std::string &sourcesJson = "[]")
{
    return { .role = "assistant", .content = text, .sourcesJson = sourcesJson };
}

// Builds the citations as a compact JSON array, ranked from 1 in the order given; no lectures give
// an empty array.
std::string sourcesOf(const std::vector<Lecture> &lectures)
{
    QJsonArray sources;
    int rank = 1;
    for (const Lecture &lecture : lectures) {
        sources.append(QJsonObject { { "rank", rank++ }, { "lecture_id", QString::fromStdString(lecture.id) },
            { "lecture_title", QString::fromStdString(lecture.title) }, { "section_title", "핵심 정리" },
            { "source_kind", "note" } });
    }
    return QJsonDocument(sources).toJson(QJsonDocument::Compact).toStdString();
}

/// The rows of a finished exchange; the answers name their questions once numbered.
std::vector<FakeChatRow> exchange(
    const std::vector<std::pair<std::string, std::string>> &turns, const std::string &sourcesJson = "[]")
{
    std::vector<FakeChatRow> rows;
    for (const auto &[asked, answered] : turns) {
        // Question and answer alternate, so two turns become four rows, and every answer carries
        // the same sources.
        rows.push_back(question(asked));
        rows.push_back(answer(answered, sourcesJson));
    }
    return rows;
}

} // namespace

void seedDemoChats(FakeChatRoutes &chats, const FakeLibraryRoutes &library, const std::string &userId)
{
    std::vector<Lecture> lectures;
    for (const FakeTask &task : library.tasks(userId)) {
        // A trashed lecture can still have the status "completed", so the deletion time is checked
        // too.
        if (task.status == "completed" && !task.deletedAt)
            lectures.push_back({ task.id, task.title });
    }
    for (const Lecture &lecture : lectures) {
        FakeChatConversation conversation;
        conversation.title = "이 강의의 핵심";
        conversation.lectureIds = { lecture.id };
        conversation.lectureTitles = { lecture.title };
        conversation.rows = exchange({
            { "이 강의의 핵심을 세 줄로 알려 줘.", "첫째, 개념의 정의. 둘째, 대표 예시. 셋째, 자주 하는 실수예요." },
            { "예시를 하나 더 들어 줄래요?", "노트의 두 번째 상자에 있는 예를 떠올려 보세요. 같은 원리예요." },
        });
        chats.addConversation(userId, std::move(conversation));
    }

    // At most two lectures are cited; the minimum keeps the end iterator inside the vector when
    // there are fewer.
    const std::vector<Lecture> cited(lectures.begin(), lectures.begin() + std::min<std::size_t>(2, lectures.size()));
    const std::string sources = sourcesOf(cited);
    FakeChatConversation unified;
    unified.title = "모든 강의에 묻기";
    unified.kind = "unified";
    unified.scopeJson = R"({"kind":"all"})";
    unified.rows = exchange(
        { { "강의들에 공통으로 나오는 개념이 있어?", "두 강의 모두 기본 정의부터 차근차근 다뤄요." } }, sources);
    chats.addConversation(userId, std::move(unified));

    // The sources are captured by copy because the writer is called after this function's locals
    // are gone.
    chats.setAnswerWriter([sources](const std::string &lectureId, const std::string &) {
        FakeChatAnswer written;
        written.tokens
            = { "노트를 ", "살펴보니 ", "이 ", "부분은 ", "정의와 ", "예시를 ", "함께 ", "보면 ", "쉬워요." };
        written.nextQuestions = { "관련된 문제를 내 줄래요?", "요약해 줄래요?" };
        // An empty lecture id means a unified question; answers about a single lecture keep the
        // default sources.
        if (lectureId.empty())
            written.sourcesJson = sources;
        return written;
    });
}

} // namespace tavoni::fakebackend
