/*
 * Exercises changes to whole notes: replacing one major with an edited block, putting a major back
 * from an earlier text, and telling whether a body or box differs from its original. The
 * replacement tests split the first major of a shared text, alter one part on a copy and hand it
 * to replaceMajor, which returns the complete notes or throws NoteAssembleError. The restore tests
 * use texts of their own and get std::nullopt when there is nothing to restore from.
 */
#include "app/models/notes/note_edit_service.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using tavoni::MajorBlock;
using tavoni::NoteAssembleError;
using tavoni::NoteDoc;
using tavoni::NoteEditService;

const QString placeNotFound = QStringLiteral("고칠 자리를 찾지 못했어요. 화면을 새로 고친 뒤 다시 시도해 주세요");
const QString newSubHeading = QStringLiteral(
    "고친 내용에 새 소제목이 생겨서 저장하지 못했어요. 줄 맨 앞의 `###` 표시를 빼고 다시 시도해 주세요");
const QString emptiedBody = QStringLiteral("본문을 완전히 비울 수는 없어요. 지운 칸에 글을 한 줄이라도 남겨 주세요");
const QString changedOutline
    = QStringLiteral("고친 내용이 노트 구조를 바꿔서 저장하지 못했어요. 줄 맨 앞의 `#` 표시를 빼고 다시 시도해 주세요");
const QString newMajor = QStringLiteral(
    "고친 내용에 새 대주제가 생겨서 저장하지 못했어요. 줄 맨 앞의 `##` 표시를 빼고 다시 시도해 주세요");

// A preamble, a major whose parts are edited, and a major after it separated by a single line end, so that a
// change outside the edited major would show.
const QString editedNotes = QStringLiteral("머리말 그대로\r\n\n"
                                           "## 극한\n도입 글\n### 정의\n정의 글\n### 성질\n성질 글\n"
                                           "## 연속\n연속  글\n");
// Must stay equal to the end of editedNotes, character for character. Its double space and single
// line ends would be lost if replacing the first major also reformatted the second.
const QString secondMajorChunk = QStringLiteral("## 연속\n연속  글\n");

// The block has three parts, which the tests address by position: 0 is the introduction, 1 is "###
// 정의" and 2 is "### 성질".
MajorBlock editedFirstMajor()
{
    return NoteEditService::splitBlock(NoteEditService::splitMajors(editedNotes).majors.at(0));
}

/// The message `replaceMajor` refuses with, or std::nullopt when it takes the edit.
std::optional<QString> refusalOf(int index, const MajorBlock &edited)
{
    // The returned notes are ignored because only the refusal matters here. An exception of
    // another type is not caught and fails the test.
    try {
        NoteEditService::replaceMajor(editedNotes, index, edited);
    } catch (const NoteAssembleError &error) {
        return error.message();
    }
    return std::nullopt;
}

TEST(NoteReplace, AnEditThatKeepsTheOutlineReplacesOnlyItsMajor)
{
    // The outer white space of the new body is trimmed, and its "####" line stays plain body text.
    // The edited major comes back with blank lines between its pieces, while the preamble keeps
    // its carriage return.
    const MajorBlock edited = editedFirstMajor().withPartBody(1, QStringLiteral("  고친 정의\n\n#### 깊은 제목\n"));
    const QString replaced = NoteEditService::replaceMajor(editedNotes, 0, edited);
    EXPECT_EQ(replaced,
        QStringLiteral("머리말 그대로\r\n\n"
                       "## 극한\n\n도입 글\n\n### 정의\n\n고친 정의\n\n#### 깊은 제목\n\n### 성질\n\n성질 글\n\n")
            + secondMajorChunk);

    // An emptied sub-section keeps its heading line and one blank line.
    const QString emptied
        = NoteEditService::replaceMajor(editedNotes, 0, editedFirstMajor().withPartBody(2, QStringLiteral(" ")));
    EXPECT_TRUE(emptied.contains(QStringLiteral("### 성질\n\n## 연속"))) << emptied.toStdString();
}

TEST(NoteReplace, EditsThatChangeTheOutlineAreRefusedWithTheirMessage)
{
    // The block starts with three parts, and the messages follow what becomes of them. A typed
    // "###" line makes four. A blanked introduction leaves two, and an unclosed fence in the
    // introduction leaves one, since it hides both sub headings; these two share emptiedBody. A
    // typed "##" line turns two majors into three and a fence in the last part turns them into
    // one, and both give newMajor.
    const struct
    {
        const char *name;
        int index;
        MajorBlock edited;
        std::optional<QString> message;
    } cases[] = {
        { "index below the majors", -1, editedFirstMajor(), placeNotFound },
        { "index past the majors", 2, editedFirstMajor(), placeNotFound },
        { "a typed sub heading", 0, editedFirstMajor().withPartBody(0, QStringLiteral("도입\n### 새 소제목\n글")),
            newSubHeading },
        { "an emptied introduction", 0, editedFirstMajor().withPartBody(0, QStringLiteral(" \n\u3000")), emptiedBody },
        { "a fence hiding the later sub headings", 0,
            editedFirstMajor().withPartBody(0, QStringLiteral("```\n열린 코드")), emptiedBody },
        { "a changed sub heading", 0,
            [] {
                MajorBlock block = editedFirstMajor();
                // The heading is set directly because withPartBody changes only a part's text. The
                // number of parts stays at three, so the outline differs by this heading alone.
                block.parts[1].heading = QStringLiteral("### 다른 정의");
                return block;
            }(),
            changedOutline },
        { "a typed major heading", 0, editedFirstMajor().withPartBody(2, QStringLiteral("성질 글\n## 새 대주제\n글")),
            newMajor },
        { "a fence in the last part hiding the next major", 0,
            editedFirstMajor().withPartBody(2, QStringLiteral("```\n열린 코드")), newMajor },
        { "a deeper heading is only text", 0, editedFirstMajor().withPartBody(1, QStringLiteral("#### 깊은 제목")),
            std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusalOf(c.index, c.edited), c.message) << c.name;
}

TEST(NoteRestore, AMajorIsFoundByItsHeadingAndItsOccurrence)
{
    // Occurrences are counted per heading, not per position. Index 2 here is the second "## 정리",
    // which is the second major of unedited because that text has no "## 사이". The original's own
    // preamble, "서문", is not carried over.
    const QString current = QStringLiteral("## 정리\n고친 하나\n## 사이\n글\n## 정리\n고친 둘\n");
    const QString unedited = QStringLiteral("서문\n## 정리\n원래 하나\n## 정리\n원래 둘\n");
    const QString onlyOne = QStringLiteral("## 정리\n원래 하나\n");
    const struct
    {
        const char *name;
        int index;
        QString unedited;
        std::optional<QString> expected;
    } cases[] = {
        { "first of two", 0, unedited, QStringLiteral("## 정리\n원래 하나\n## 사이\n글\n## 정리\n고친 둘\n") },
        { "second finds the second", 2, unedited,
            QStringLiteral("## 정리\n고친 하나\n## 사이\n글\n## 정리\n원래 둘\n") },
        { "second of one finds std::nullopt", 2, onlyOne, std::nullopt },
        { "a heading the original lacks", 1, unedited, std::nullopt },
        { "index out of range", 3, unedited, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteEditService::restoreMajorFromOriginal(current, c.index, c.unedited), c.expected) << c.name;
}

TEST(NoteRestore, DifferencesInWhiteSpaceAloneDoNotCount)
{
    const QString unedited = QStringLiteral("## 극한\n도입 글\n\n### 정의\n정의 글\n");
    const struct
    {
        const char *name;
        QString current;
        // False also when the original has no major with that heading, since there is nothing to
        // compare with.
        bool differs;
    } bodies[] = {
        { "same words, other spacing", QStringLiteral("## 극한\n\n도입\t글\n\n### 정의\n\n정의 글\n\n"), false },
        { "a changed word", QStringLiteral("## 극한\n도입 글\n### 정의\n고친 글\n"), true },
        { "no original of that heading", QStringLiteral("## 다른\n글\n"), false },
    };
    for (const auto &c : bodies)
        EXPECT_EQ(NoteEditService::bodyDiffersFromOriginal(c.current, 0, unedited), c.differs) << c.name;

    const struct
    {
        const char *name;
        // The two sides treat absence differently: a missing current box is compared as empty text
        // and so differs from "**1.** 요점", whereas a missing original never counts as a
        // difference.
        std::optional<QString> box;
        std::optional<QString> unedited;
        bool differs;
    } boxes[] = {
        { "same words, other spacing", QStringLiteral(" **1.** 요점\n"), QStringLiteral("**1.**  요점"), false },
        { "changed", QStringLiteral("**1.** 고친 요점"), QStringLiteral("**1.** 요점"), true },
        { "no current box counts as empty", std::nullopt, QStringLiteral("**1.** 요점"), true },
        { "no original", QStringLiteral("**1.** 요점"), std::nullopt, false },
    };
    for (const auto &c : boxes)
        EXPECT_EQ(NoteEditService::boxDiffersFromOriginal(c.box, c.unedited), c.differs) << c.name;
}

} // namespace
