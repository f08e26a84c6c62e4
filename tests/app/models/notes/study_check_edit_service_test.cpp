/*
 * Checks the cycle by which a self-check note is edited: split cuts the text into a head, a
 * heading line and question items, the caller changes the head and items, and assemble writes them
 * back into one text. Assemble refuses an edit that would not split again into what was edited,
 * and each refusal carries its own message. Items hold line numbers of the text they came from, so
 * the document and its items must come from the same split. The last tests fix the folding of line
 * breaks and the ECMAScript white space rules that the patterns follow.
 */
#include "app/models/notes/study_check_edit_service.h"

#include "app/core/text/ecma_text.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(StudyCheckSplitTest, TheHeadEndsAtTheFirstSelfCheckHeadingAndItemsAreTheQuestionLinesAfterIt)
{
    struct Case
    {
        const char *name;
        QString text;
        // The text before the heading line, trimmed at its end. Without a heading it is the whole
        // text, so question lines there stay plain text.
        QString head;
        // A zero-based index into the lines of the text, or -1 when there is no heading.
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
        // The lines are a bare split at LF, with CR and blanks left in, so a line that holds no
        // item can be written back as it was. Empty text gives one empty line, not none.
        EXPECT_EQ(doc.lines, c.text.split(u'\n')) << c.name;
    }
}

// Edits are matched to items by position. A list shorter than the items leaves the rest as they
// were, because value() falls back to the old text, while an empty string in the list does replace
// it. Line index, marker and arrow are never touched.
QList<StudyCheckItem> editedItems(const StudyCheckDoc &doc, const QStringList &questions, const QStringList &answers)
{
    QList<StudyCheckItem> items = doc.items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i].question = questions.value(i, items[i].question);
        items[i].answer = answers.value(i, items[i].answer);
    }
    return items;
}

TEST(StudyCheckAssembleTest, RebuildsTheTextInOneFormAndReadsBackAsEdited)
{
    struct Case
    {
        const char *name;
        QString text;
        // The edited head, passed apart from the document and used instead of doc.head. Assemble
        // trims its end and puts one blank line before the heading, so "머리" becomes "머리\n\n## 자가
        // 점검" and an empty head leaves just the two line feeds.
        QString head;
        QStringList questions;
        QStringList answers;
        // Items are written as marker, "**Q.** ", question, arrow, "**A.** " and answer, with
        // single spaces between. The arrow keeps its kind: "->" is not turned into "→". An emptied
        // question therefore leaves two spaces before the arrow. Whether or not the input ended in
        // a line feed, the output ends in exactly one.
        QString expected;
    };
    const Case cases[] = {
        { "nothing edited: markers, spacing and the gap before the heading are normalised; other lines stay",
            QStringLiteral(u"요약 줄  \n\n\n\n## 자가 점검\n\n1. **Q** 정의는?->**A**  정의다\n### 더 보기\n"
                           u"- **Q.**둘 →   **A.** 셋\n"),
            QStringLiteral(u"요약 줄  "), {}, {},
            QStringLiteral(u"요약 줄\n\n## 자가 점검\n\n1. **Q.** 정의는? -> **A.** 정의다\n### 더 보기\n"
                           u"- **Q.** 둘 → **A.** 셋\n") },
        { "an answer broken over lines folds onto one line; double spaces collapse",
            QStringLiteral(u"머리\n## 자가 점검\n**Q.** 가 → **A.** 나"), QStringLiteral(u"머리"),
            { QStringLiteral(u"새  질문") }, { QStringLiteral(u"첫 줄\r\n\n둘째 줄 ") },
            QStringLiteral(u"머리\n\n## 자가 점검\n**Q.** 새 질문 → **A.** 첫 줄 둘째 줄\n") },
        { "an emptied question and answer pass and read back empty",
            QStringLiteral(u"머리\n## 자가 점검\n**Q.** 가 → **A.** 나"), QStringLiteral(u"머리"), { QString() },
            { QString() }, QStringLiteral(u"머리\n\n## 자가 점검\n**Q.**  → **A.** \n") },
        { "an arrow inside a question that no answer marker follows reads back whole",
            QStringLiteral(u"머리\n## 자가 점검\n**Q.** 가 → **A.** 나"), QStringLiteral(u"머리"),
            { QStringLiteral(u"a -> b") }, {}, QStringLiteral(u"머리\n\n## 자가 점검\n**Q.** a -> b → **A.** 나\n") },
        { "an empty head with a heading starts with one blank line",
            QStringLiteral(u"## 자가 점검\n**Q.** 가 → **A.** 나\n"), QString(), {}, {},
            QStringLiteral(u"\n\n## 자가 점검\n**Q.** 가 → **A.** 나\n") },
        { "no heading: the edited head alone, right-trimmed, with LF", QStringLiteral(u"그냥 요약"),
            QStringLiteral(u"고친 요약 \u00A0\n\n"), {}, {}, QStringLiteral(u"고친 요약\n") },
        { "no heading and an empty head: one LF", QString(), QString(), {}, {}, QStringLiteral(u"\n") },
    };
    for (const Case &c : cases) {
        const StudyCheckDoc doc = StudyCheckEditService::split(c.text);
        const QList<StudyCheckItem> items = editedItems(doc, c.questions, c.answers);
        QString rebuilt;
        // A throw is recorded against its row and leaves rebuilt empty, so the rows after it still
        // run.
        EXPECT_NO_THROW(rebuilt = StudyCheckEditService::assemble(doc, c.head, items)) << c.name;
        EXPECT_EQ(rebuilt, c.expected) << c.name;
        const StudyCheckDoc again = StudyCheckEditService::split(rebuilt);
        EXPECT_EQ(again.head, ecma::trimmedEnd(c.head)) << c.name;
        // Just the count is compared, since folding and trimming may change the wording of an
        // edited item.
        EXPECT_EQ(again.items.size(), doc.items.size()) << c.name;
    }
}

TEST(StudyCheckAssembleTest, RefusesAnEditThatWouldNotReadBackWithTheFirstFailedChecksMessage)
{
    // Expected when the rebuilt text splits into a different number of items. The row that adds
    // both a heading and a question to the head also ends the head early, yet it gets this
    // message, so the count is checked before the head.
    const QString structure = QStringLiteral(
        u"고친 내용이 문항 구조를 바꿔서 저장하지 못했어요. 줄바꿈이나 `Q.`·`→` 같은 표시를 확인해 주세요");
    // Expected when a text without a heading gains one. Its head would read back shorter too, so
    // this check also comes before the one on the head.
    const QString heading = QStringLiteral(u"한눈에 칸에는 스스로 점검 구역을 여는 제목 줄을 넣을 수 없어요. 새로 넣은 "
                                           u"`#` 제목 줄을 빼고 다시 시도해 주세요");
    // Expected when the item count still fits but the head reads back shorter: "머리\n# 새 자가 점검"
    // would come back as "머리".
    const QString head
        = QStringLiteral(u"한눈에에 넣은 내용이 문항 영역을 침범했어요. 제목 줄(`#`)을 빼고 다시 시도해 주세요");
    // Expected when an item reads back with other words. "a ->**A** b" is written as "a ->**A** b
    // → **A.** 나", and reading cuts it at the first arrow that an answer marker follows, which
    // leaves the question "a". An arrow without such a marker passes, as the previous test shows.
    const QString item
        = QStringLiteral(u"고친 문항이 저장 형식에 맞지 않아요. `→`·`**` 같은 표시를 지우지 않았는지 확인해 주세요");
    const QString withHeading = QStringLiteral(u"머리\n## 자가 점검\n**Q.** 가 → **A.** 나");
    struct Case
    {
        const char *name;
        QString text;
        QString head;
        QStringList questions;
        QStringList answers;
        QString message;
    };
    const Case cases[] = {
        { "a head that gains a heading and a question line changes the item count", withHeading,
            QStringLiteral(u"머리\n### 자가점검\n**Q.** 끼어든 → **A.** 문항"), {}, {}, structure },
        { "a head that gains a heading where there was none", QStringLiteral(u"머리"),
            QStringLiteral(u"머리\n## 자가 점검"), {}, {}, heading },
        { "a head that gains a second heading ends the head early", withHeading,
            QStringLiteral(u"머리\n# 새 자가 점검"), {}, {}, head },
        { "a question holding an arrow before an answer marker is cut at that arrow", withHeading,
            QStringLiteral(u"머리"), { QStringLiteral(u"a ->**A** b") }, {}, item },
        { "an answer marker in the question", withHeading, QStringLiteral(u"머리"),
            { QStringLiteral(u"가 → **A.** 다") }, {}, item },
    };
    for (const Case &c : cases) {
        const StudyCheckDoc doc = StudyCheckEditService::split(c.text);
        try {
            // The result is not needed, because reaching the next line already means the edit was
            // accepted. An exception of another type is not caught here and fails the whole test.
            StudyCheckEditService::assemble(doc, c.head, editedItems(doc, c.questions, c.answers));
            ADD_FAILURE() << c.name << ": assembled";
        } catch (const StudyCheckAssembleError &error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
}

TEST(StudyCheckFoldTest, LineBreakRunsBecomeOneSpaceAndSpaceRunsCollapseWithoutTrimming)
{
    // Line breaks must be replaced before spaces are collapsed: "가 \n 나" first becomes three
    // spaces and then one. The other order would leave all three. Tabs and U+2028 are left alone,
    // and the ends keep one space, so trimming is left to the caller.
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral(u"가\n나"), QStringLiteral(u"가 나") },
        { QStringLiteral(u"가\r\n\r\n나"), QStringLiteral(u"가 나") },
        { QStringLiteral(u"가 \n 나"), QStringLiteral(u"가 나") },
        { QStringLiteral(u"  가   나  "), QStringLiteral(u" 가 나 ") },
        { QStringLiteral(u"\n가\n"), QStringLiteral(u" 가 ") },
        { QStringLiteral(u"가\t\t나\u2028다"), QStringLiteral(u"가\t\t나\u2028다") },
    };
    for (const auto &[text, folded] : cases)
        EXPECT_EQ(StudyCheckEditService::foldToOneLine(text), folded) << text.toStdString();
}

TEST(StudyCheckPatternTest, FollowTheEcmaScriptMeaningOfDotSpaceAndTrim)
{
    // U+00A0 and U+FEFF are white space to the format (PCRE's "\s" misses both); U+2028 ends a line, so "."
    // stops at it.
    EXPECT_TRUE(StudyCheckEditService::isHeading(QStringLiteral(u"##\u00A0자가\uFEFF점검")));
    EXPECT_TRUE(
        StudyCheckEditService::selfCheckWordRe().match(QStringLiteral(u"오늘 자가\u3000\u00A0점검")).hasMatch());
    // U+2028 stands between the marks and the words, and the pattern cannot reach across it.
    EXPECT_FALSE(StudyCheckEditService::isHeading(QStringLiteral(u"## 오늘\u2028자가 점검")));
    // A trailing line feed is refused here, while split accepts a heading with blanks around it.
    // The trimming therefore belongs to split, and a direct caller of isHeading must pass a
    // trimmed line.
    EXPECT_FALSE(StudyCheckEditService::isHeading(QStringLiteral(u"## 자가 점검\n")));
    const StudyCheckDoc doc = StudyCheckEditService::split(
        QStringLiteral(u"\uFEFF## 자가 점검\n**Q.**\u00A0가\u00A0→ **A.** 나\uFEFF\n**Q.** 가\u2028다 → **A.** 나"));
    EXPECT_EQ(doc.headingLine, 0);
    ASSERT_EQ(doc.items.size(), 1);
    EXPECT_EQ(doc.items[0].question, QStringLiteral(u"가"));
    EXPECT_EQ(doc.items[0].answer, QStringLiteral(u"나"));
}

} // namespace
} // namespace tavoni
