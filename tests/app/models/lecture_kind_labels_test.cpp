/*
 * Compares the texts that LectureKindLabels gives for a lecture with those it gives for a PDF, the
 * kind being chosen once by the constructor's flag.
 */
#include "app/models/lecture_kind_labels.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(LectureKindLabels, NameTheKindInEveryText)
{
    // The flag true selects the PDF wording. Both objects must exist before the table, whose rows
    // call their methods while it is initialised.
    const LectureKindLabels lecture(false);
    const LectureKindLabels pdf(true);
    const struct
    {
        QString lecture;
        QString pdf;
        // The match is exact, including the line break in chatIntro() and the count that
        // trashBody() puts in front.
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
