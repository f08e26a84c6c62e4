/*
 * Checks three separate pieces of wording logic: recognising the refusal that asks for AI consent,
 * rewriting an old name in Markdown headings, and choosing texts for a lecture or a PDF. They
 * share no state, and each test compares a table of inputs with the expected results.
 */
#include "app/shell/ai_consent.h"
#include "app/shell/display_names.h"
#include "app/shell/lecture_kind_labels.h"
#include "platform/http/request_failure.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <stdexcept>

namespace tavoni {
namespace {

using http::RequestFailure;

// Builds the failure for a response that did arrive: the status and the JSON body parsed into a
// QVariant, wrapped as an exception pointer because that is what the check under test takes.
std::exception_ptr answered(int status, const char *body)
{
    return std::make_exception_ptr(RequestFailure(RequestFailure::Kind::BadResponse, QString(),
        http::Response { status, QJsonDocument::fromJson(body).toVariant(), {} }));
}

TEST(IsAiConsentRequired, RecognisesOnlyTheConsentRefusal)
{
    // Three things must come together: a request failure, status 403 and an object whose "error"
    // is the consent code. Each false row breaks one of them. A list body, a missing response and
    // a null pointer must give false without throwing.
    const struct
    {
        const char *name;
        std::exception_ptr failure;
        bool required;
    } cases[] = {
        { "403 with the consent code", answered(403, R"({"error":"AI_CONSENT_REQUIRED"})"), true },
        { "the consent code with 400", answered(400, R"({"error":"AI_CONSENT_REQUIRED"})"), false },
        { "403 with another code", answered(403, R"({"error":"FORBIDDEN"})"), false },
        { "403 whose body is a list", answered(403, R"(["AI_CONSENT_REQUIRED"])"), false },
        { "no response", std::make_exception_ptr(RequestFailure(RequestFailure::Kind::ConnectionError, "down")),
            false },
        { "not a request failure", std::make_exception_ptr(std::runtime_error("AI_CONSENT_REQUIRED")), false },
        { "no failure", nullptr, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAiConsentRequired(c.failure), c.required) << c.name;
}

TEST(RenameMapHeadings, RewritesTheOldNameInHeadingLinesOnly)
{
    // A heading is a run of hashes with a blank or tab after it, and blanks may stand in front.
    // Three hashes count, seven do not. The parts of the old name may be joined or separated by
    // blanks, including the wide U+3000. Everything else in the line stays, such as the tab and
    // the trailing word in the second case.
    const struct
    {
        const char *name;
        const char *in;
        const char *out;
    } cases[] = {
        { "two hashes, spaced name", "## 한 장 지도", "## 한눈에" },
        { "leading blanks, tab, joined name, more words", "  ###\t한장지도 정리", "  ###\t한눈에 정리" },
        { "paragraph line", "한 장 지도를 보세요", "한 장 지도를 보세요" },
        { "no blank after the hashes", "#한 장 지도", "#한 장 지도" },
        { "seven hashes", "####### 한 장 지도", "####### 한 장 지도" },
        { "other lines kept around a heading", "본문 한 장 지도\n# 한  장\u3000지도\n끝 한장지도",
            "본문 한 장 지도\n# 한눈에\n끝 한장지도" },
        { "twice in one heading", "# 한 장 지도와 한장 지도", "# 한눈에와 한눈에" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DisplayNames::renameMapHeadings(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.name;
}

TEST(LectureKindLabels, NameTheKindInEveryText)
{
    // The flag chooses the PDF wording; false gives the lecture wording.
    const LectureKindLabels lecture(false);
    const LectureKindLabels pdf(true);
    // Each row pairs the same text from both objects. Only the word for the kind differs between
    // them, so a sentence changed for one kind must be changed for the other.
    const struct
    {
        QString lecture;
        QString pdf;
        const char *lectureText;
        const char *pdfText;
    } cases[] = {
        { lecture.chatPanelTitle(), pdf.chatPanelTitle(), "이 강의의 채팅", "이 PDF의 채팅" },
        { lecture.chatPanelEmpty(), pdf.chatPanelEmpty(), "아직 이 강의에서 나눈 채팅이 없어요.",
            "아직 이 PDF에서 나눈 채팅이 없어요." },
        { lecture.chatInputHint(), pdf.chatInputHint(), "강의 내용에 대해 질문하기", "PDF 내용에 대해 질문하기" },
        { lecture.chatIntro(), pdf.chatIntro(), "AI가 강의 내용을 바탕으로\n요약하거나 궁금한 점을 답변해 드려요.",
            "AI가 PDF 내용을 바탕으로\n요약하거나 궁금한 점을 답변해 드려요." },
        { lecture.renameTitle(), pdf.renameTitle(), "강의 이름 바꾸기", "PDF 이름 바꾸기" },
        { lecture.renameHint(), pdf.renameHint(), "강의 이름", "PDF 이름" },
        { lecture.titleDialogTitle(), pdf.titleDialogTitle(), "강의 제목 설정", "PDF 제목 설정" },
        { lecture.titleDialogHint(), pdf.titleDialogHint(), "강의를 구분할 제목을 입력하세요",
            "PDF를 구분할 제목을 입력하세요" },
        { lecture.trashBody(3), pdf.trashBody(3), "3개 강의를 휴지통으로 옮겨요.", "3개 PDF를 휴지통으로 옮겨요." },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.lecture, QString::fromUtf8(c.lectureText));
        EXPECT_EQ(c.pdf, QString::fromUtf8(c.pdfText));
    }
}

} // namespace
} // namespace tavoni
