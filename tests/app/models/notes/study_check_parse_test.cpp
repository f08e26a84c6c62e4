/*
 * Checks parseStudyCheck, which reads a self-check note for display as a lead, a body and question
 * pairs, and compares it with the split used for editing. The two accept different headings: the
 * parser searches the text as a whole and wants the mark at a line start, while the split trims
 * one line at a time. A change to either pattern should be tried against both.
 */
#include "app/models/notes/study_check_edit_service.h"
#include "app/models/notes/study_check_parse.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// Both arguments must end in a null character, since fromUtf16 is given no length.
StudyCheckPair pair(const char16_t *question, const char16_t *answer)
{
    return { QString::fromUtf16(question), QString::fromUtf16(answer) };
}

TEST(StudyCheckParseTest, CutsLeadBodyAndTheQuestionsAfterTheFirstHeadingAtALineStart)
{
    struct Case
    {
        const char *name;
        QString text;
        // The order is lead, body, pairs. The lead is what stands before the first mark followed
        // by white space, so "#태그" still belongs to it. When the text before the self-check
        // heading has no such mark, the lead is empty and everything is body. Pairs carry no line
        // number, so they cannot be used to write an edit back.
        StudyCheckData expected;
    };
    const Case cases[] = {
        { "no heading: no items, the whole text cut into lead and body",
            QStringLiteral(u"  들어가며\n\n# 요약\n내용\n**Q.** 가 → **A.** 나  "),
            { QStringLiteral(u"들어가며"), QStringLiteral(u"# 요약\n내용\n**Q.** 가 → **A.** 나"), {} } },
        { "a text that begins with a heading has no lead",
            QStringLiteral(u"## 요약\n내용\n\n### 📝 자가 점검 (Q/A)\n- **Q.** 정의는? → **A.** 정의다\n"
                           u"**Q.** 화살표 없음 **A.** 답\n1. **Q** 둘 -> **A** 셋"),
            { QString(), QStringLiteral(u"## 요약\n내용"), { pair(u"정의는?", u"정의다"), pair(u"둘", u"셋") } } },
        { "a heading mark needs white space after it to start the body", QStringLiteral(u"앞 글\n#태그\n## 본문\n끝"),
            { QStringLiteral(u"앞 글\n#태그"), QStringLiteral(u"## 본문\n끝"), {} } },
        { "an indented heading is not found here", QStringLiteral(u"요약\n  ## 자가 점검\n**Q.** 가 → **A.** 나"),
            { QString(), QStringLiteral(u"요약\n  ## 자가 점검\n**Q.** 가 → **A.** 나"), {} } },
        { "the heading's white space runs across a line break",
            QStringLiteral(u"요약\n##\n자가 점검\n**Q.** 가 → **A.** 나"),
            { QString(), QStringLiteral(u"요약"), { pair(u"가", u"나") } } },
        { "two headings: the first one cuts; items after both count",
            QStringLiteral(u"#자가점검\n**Q.** 하나 → **A.** 1\n#### 자가 점검\n**Q.** 둘 → **A.** 2"),
            { QString(), QString(), { pair(u"하나", u"1"), pair(u"둘", u"2") } } },
        { "a line that ends in CR is no item and takes no index",
            QStringLiteral(u"## 자가 점검\n**Q.** 가 → **A.** 나\r\n**Q.** 다 → **A.** 라"),
            { QString(), QString(), { pair(u"다", u"라") } } },
        { "a heading ended by U+2028 is still a heading; a question line broken by it is not an item",
            QStringLiteral(
                u"머리\u2028## 자가 점검\u2028\n**Q.** 가\u2028다 → **A.** 나\n**Q.**\u00A0라\u00A0→ **A.** 마\uFEFF"),
            { QString(), QStringLiteral(u"머리"), { pair(u"라", u"마") } } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseStudyCheck(c.text), c.expected) << c.name;
}

// Both calls get the same text. If they came to agree on it, one of the two patterns has changed.
TEST(StudyCheckParseTest, AnIndentedHeadingIsFoundByTheEditSplitOnly)
{
    const QString text = QStringLiteral(u"요약\n  ## 자가 점검\n**Q.** 가 → **A.** 나");
    EXPECT_EQ(StudyCheckEditService::split(text).items.size(), 1);
    EXPECT_TRUE(parseStudyCheck(text).items.isEmpty());
}

} // namespace
} // namespace tavoni
