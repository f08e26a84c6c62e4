#include "app/models/notes/study_check_edit_service.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(StudyCheckSplitTest, TheHeadEndsAtTheFirstSelfCheckHeadingAndItemsAreTheQuestionLinesAfterIt)
{
    struct Case
    {
        const char *name;
        QString text;
        QString head;
        int headingLine;
        QList<StudyCheckItem> items;
    };
    const Case cases[] = {
        { "no heading: all head, trailing blanks gone", QStringLiteral(u"# 요약\n\n- 하나  \n\n"),
            QStringLiteral(u"# 요약\n\n- 하나"), -1, {} },
        { "no heading: question lines are not items", QStringLiteral(u"**Q.** 가 → **A.** 나"),
            QStringLiteral(u"**Q.** 가 → **A.** 나"), -1, {} },
        { "empty text", QString(), QString(), -1, {} },
        { "items after the heading, other lines skipped, markers and arrows of both kinds",
            QStringLiteral(u"요약\n\n## 📝 자가 점검\n\n**Q.** 가장 긴 단계는? → **A.** 간기\n설명 줄\n"
                           u"- **Q** 복제 시기 ->**A** S기 \n1. **Q.**둘 → **A.**  셋"),
            QStringLiteral(u"요약"), 2,
            {
                { 4, QString(), QStringLiteral(u"가장 긴 단계는?"), QStringLiteral(u"간기"), QStringLiteral(u"→") },
                { 6, QStringLiteral(u"- "), QStringLiteral(u"복제 시기"), QStringLiteral(u"S기"),
                    QStringLiteral(u"->") },
                { 7, QStringLiteral(u"1. "), QStringLiteral(u"둘"), QStringLiteral(u"셋"), QStringLiteral(u"→") },
            } },
        { "the first heading wins; items run across later headings",
            QStringLiteral(u"#자가점검\n**Q.** 하나 → **A.** 1\n### 자가 점검 2\n**Q.** 둘 → **A.** 2"), QString(), 0,
            {
                { 1, QString(), QStringLiteral(u"하나"), QStringLiteral(u"1"), QStringLiteral(u"→") },
                { 3, QString(), QStringLiteral(u"둘"), QStringLiteral(u"2"), QStringLiteral(u"→") },
            } },
        { "a heading is read trimmed, with any text around the words and deeper marks",
            QStringLiteral(u"앞\n  #### 오늘의 자가\u3000점검 문제  \n**Q.** 가 → **A.** 나"), QStringLiteral(u"앞"), 1,
            { { 2, QString(), QStringLiteral(u"가"), QStringLiteral(u"나"), QStringLiteral(u"→") } } },
        { "not a heading: no mark, the words apart, or a mark not at the start",
            QStringLiteral(u"자가 점검\n## 자가 진단 점검\n- # 자가 점검"),
            QStringLiteral(u"자가 점검\n## 자가 진단 점검\n- # 자가 점검"), -1, {} },
        { "a CR stays in its line and keeps the question from matching",
            QStringLiteral(u"머리\r\n## 자가 점검\r\n**Q.** 가 → **A.** 나\r\n"), QStringLiteral(u"머리"), 1, {} },
        { "no answer marker, no arrow, or no answer: not an item",
            QStringLiteral(u"## 자가 점검\n**Q.** 가 → 나\n**Q.** 가 **A.** 나\n**Q.** 가 → **A.**"), QString(), 0,
            {} },
    };
    for (const Case &c : cases) {
        const StudyCheckDoc doc = StudyCheckEditService::split(c.text);
        EXPECT_EQ(doc.head, c.head) << c.name;
        EXPECT_EQ(doc.headingLine, c.headingLine) << c.name;
        EXPECT_EQ(doc.items, c.items) << c.name;
        EXPECT_EQ(doc.lines, c.text.split(u'\n')) << c.name;
    }
}

} // namespace
} // namespace tavoni
