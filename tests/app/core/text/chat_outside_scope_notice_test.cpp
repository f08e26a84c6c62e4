/*
 * Checks which lines chatAnswerForDisplay leaves out of an answer before it is drawn. A notice
 * line goes when nothing but blank lines or further notices stand between it and the supplement
 * heading below. It stays when it opens the answer, when other text follows, or when it sits in
 * code, a quote, a list item or a table row. While an answer is growing, an ending that could
 * still become a notice or the heading is held back, so that it does not appear and then vanish.
 */
#include "app/core/text/chat_outside_scope_notice.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Whether a growing last line waits depends on what it can still become: "##" may turn into the
// heading, but "강의는 세포" already departs from the notice's wording at its third character and is
// shown. A list marker rules a notice out as well.
TEST(ChatAnswerForDisplayTest, NoticesBeforeTheSupplementHeadingGoAndHeldBackLinesWaitForTheRest)
{
    struct Case
    {
        const char *name;
        // An answer that loses nothing keeps its CR LF breaks, so line endings are not normalised
        // on the way through.
        const char *answer;
        // True while more text may arrive. The same trailing notice is held back then, but stays
        // once the answer is finished.
        bool growing;
        // Compared exactly, breaks included. The break before the first line held back goes with
        // it: "본문", a blank line and a notice leave "본문\n", and without the blank line just "본문"
        // is left.
        const char *drawn;
    };
    // Blank lines around a removed notice shrink to one, and where there were none, none is added.
    // The heading counts with one or two number signs or in bold, but not with a colon after it. A
    // fence of four backticks is not closed by three, so a notice and heading further down are
    // still code.
    const Case cases[] = {
        { "a notice before the heading goes, one blank line stays",
            "본문이에요.\n\n강의에서 직접 다루지 않은 내용입니다.\n\n## 강의 밖 보충\n보충 설명", false,
            "본문이에요.\n\n## 강의 밖 보충\n보충 설명" },
        { "the heading in bold reads the same", "본문\n강의에서 직접 다루지 않은 내용입니다\n**강의 밖 보충**\n보충",
            false, "본문\n**강의 밖 보충**\n보충" },
        { "a notice opening the answer stays", "\n강의에서 직접 다루지 않은 내용입니다.\n\n## 강의 밖 보충\n보충",
            false, "\n강의에서 직접 다루지 않은 내용입니다.\n\n## 강의 밖 보충\n보충" },
        { "a notice after the heading stays", "본문\n\n## 강의 밖 보충\n강의에서 직접 다루지 않은 내용입니다.\n보충",
            false, "본문\n\n## 강의 밖 보충\n강의에서 직접 다루지 않은 내용입니다.\n보충" },
        { "a notice followed by text stays", "본문\n강의에서 직접 다루지 않은 내용입니다.\n이어지는 설명", false,
            "본문\n강의에서 직접 다루지 않은 내용입니다.\n이어지는 설명" },
        { "a notice ending a finished answer stays", "본문\n\n강의에서 직접 다루지 않은 내용입니다.", false,
            "본문\n\n강의에서 직접 다루지 않은 내용입니다." },
        { "both wordings before the heading go",
            "본문\n\n강의에서 직접 다루지 않은 내용입니다.\n강의에서 직접 다루지 않는 내용입니다!\n\n\n# 강의 밖 "
            "보충\n보충",
            false, "본문\n\n# 강의 밖 보충\n보충" },
        { "a growing answer holds back its complete trailing notice", "본문\n\n강의에서 직접 다루지 않은 내용입니다.",
            true, "본문\n" },
        { "a growing answer holds back a trailing notice followed by a blank line",
            "본문\n강의에서 직접 다루지 않은 내용입니다.\n", true, "본문" },
        { "a growing last line with the notice's first words waits", "본문\n\n강의에서 직접", true, "본문\n" },
        { "a growing last line of number signs waits", "본문\n\n##", true, "본문\n" },
        { "the notice's first words as a list item show", "본문\n- 강의에서 직접", true, "본문\n- 강의에서 직접" },
        { "a growing heading's first word after a notice cuts at the notice",
            "본문\n강의에서 직접 다루지 않은 내용입니다.\n\n## 강의", true, "본문" },
        { "a growing line that cannot become a notice shows", "본문\n\n강의는 세포", true, "본문\n\n강의는 세포" },
        { "a growing answer still shows a notice that opens it", "강의에서 직접 다루지 않은 내용입니다.", true,
            "강의에서 직접 다루지 않은 내용입니다." },
        { "inside a fence", "본문\n```\n강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충\n```\n끝", false,
            "본문\n```\n강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충\n```\n끝" },
        { "a heading inside a fence does not count",
            "본문\n강의에서 직접 다루지 않은 내용입니다.\n~~~~\n## 강의 밖 보충\n~~~~", false,
            "본문\n강의에서 직접 다루지 않은 내용입니다.\n~~~~\n## 강의 밖 보충\n~~~~" },
        { "a shorter run does not close a fence",
            "본문\n````\n```\n강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충\n````", false,
            "본문\n````\n```\n강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충\n````" },
        { "in a quote", "본문\n> 강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충", false,
            "본문\n> 강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충" },
        { "in a list item", "본문\n1. 강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충", false,
            "본문\n1. 강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충" },
        { "in a table row", "본문\n| 강의에서 직접 다루지 않은 내용입니다. |\n## 강의 밖 보충", false,
            "본문\n| 강의에서 직접 다루지 않은 내용입니다. |\n## 강의 밖 보충" },
        { "in inline code", "본문\n`강의에서 직접 다루지 않은 내용입니다.`\n## 강의 밖 보충", false,
            "본문\n`강의에서 직접 다루지 않은 내용입니다.`\n## 강의 밖 보충" },
        { "the heading with a colon is not the heading",
            "본문\n강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충:\n보충", false,
            "본문\n강의에서 직접 다루지 않은 내용입니다.\n## 강의 밖 보충:\n보충" },
        { "line endings of an untouched answer stay", "본문\r\n\r\n강의에서 직접\r\n", false,
            "본문\r\n\r\n강의에서 직접\r\n" },
        { "only blank lines", "\n \n", true, "\n \n" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(chatAnswerForDisplay(u(c.answer), c.growing), u(c.drawn)) << c.name;
}

TEST(ChatAnswerForDisplayTest, AnUntouchedAnswerIsTheVerySameText)
{
    const QString answer = u("본문\n\n강의에서 직접 다루지 않은 내용입니다.\n이어서");
    // This asks for shared data, not equal characters, so a copy rebuilt from its lines would
    // fail. The notice here has text after it, which is why nothing is removed.
    EXPECT_TRUE(chatAnswerForDisplay(answer, false).isSharedWith(answer));
    // Qt tells a null string from an empty one, and a null answer has to stay null.
    EXPECT_TRUE(chatAnswerForDisplay(QString(), true).isNull());
}

} // namespace
} // namespace tavoni
