/*
 * Loads the Markdown QML components into a real window and checks what a reader sees and does:
 * wrapping, copying, clicking links, scrolling tables and the room around an answer. Text carries
 * invisible joiners between Korean syllables, so two offsets are in play: getText and
 * positionToRectangle count the joiners, while plainText and the source do not. Tests find a text
 * item through plainText, look the target up again in getText, and click at that offset. A fake
 * launcher records the web addresses opened, and a signal spy records page requests.
 */
#include "app/shell/url_launcher.h"
#include "app/widgets/inline_text.h"
#include "app/widgets/markdown/book_page_links.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace tavoni {
namespace {

const QChar joiner(0x2060);

// Every kind of block a lecture's notes hold.
const char *kNoteSample = R"(## 1. 세포 호흡의 개요 🌱
세포 호흡은 포도당을 분해해 **ATP**를 만드는 과정이에요. 자세한 내용은 [교과서](https://example.org/ch3)를 보세요.

### 해당 과정
- 세포질에서 일어나요
  - 포도당 한 분자가 피루브산 두 분자로 나뉘어요
- 산소가 필요하지 않아요

1. 해당 과정
2. 시트르산 회로
3. 전자 전달계

> 인용: 미토콘드리아는 세포의 발전소라고 불려요.

| 단계 | 장소 | 생성되는 ATP의 수와 그 밖의 산물에 대한 긴 설명 |
|:--|:-:|--:|
| 해당 과정 | 세포질 | 2 ATP, 2 NADH |
| 시트르산 회로 | 미토콘드리아 기질 | 2 ATP, 6 NADH, 2 FADH2 |

식 \(C_6H_{12}O_6 + 6O_2 \rightarrow 6CO_2 + 6H_2O\) 는 전체 반응이에요.

```
ATP = ADP + Pi
```

---
<img src="https://example.org/x.png"> 는 글자로 보여요.
)";

class MarkdownViewTest : public test::WidgetWindow
{
public:
    // The launcher is replaced through the provider before any QML loads, so clicks are recorded
    // instead of opening a browser. The base is constructed before the member, so the override
    // just passes its address on; the fixture owns the object.
    MarkdownViewTest()
        : WidgetWindow(state::Overrides().with(
            urlLauncherProvider, [this](state::Ref &) { return state::Service<UrlLauncher>::borrowing(&launcher); }))
    {
    }

    // Walks the visual tree depth first, putting an item before its own descendants. The starting
    // item itself is not tested.
    QList<QQuickItem *> textsUnder(QQuickItem *from)
    {
        QList<QQuickItem *> found;
        for (QQuickItem *child : from->childItems()) {
            if (child->objectName() == QLatin1String("markdownText"))
                found.append(child);
            found.append(textsUnder(child));
        }
        return found;
    }

    // Returns the first match in tree order, or null. It searches plainText, so a Korean needle
    // can be written without joiners.
    QQuickItem *textHolding(QQuickItem *from, const QString &needle)
    {
        for (QQuickItem *text : textsUnder(from)) {
            if (text->property("plainText").toString().contains(needle))
                return text;
        }
        return nullptr;
    }

    /// Clicks the middle of the character at `offset` of the shown text of `text`.
    void clickCharacter(QQuickItem *text, int offset)
    {
        QRectF at;
        QRectF next;
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, offset));
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, next), Q_ARG(int, offset + 1));
        // If the next character sits on another line, its x says nothing about this one's width,
        // so the click goes 3 pixels in from the left edge. On one line, edges at 100 and 116 give
        // a click at 108.
        const QPointF inside(next.y() == at.y() ? (at.x() + next.x()) / 2 : at.x() + 3, at.center().y());
        click(text->mapToScene(inside).toPoint());
    }

    test::FakeUrlLauncher launcher;
};

InlineText textOf(const char *text)
{
    return InlineText({ { QString::fromUtf8(text), {}, {}, false } });
}

TEST_F(MarkdownViewTest, RichTextMapsATapBackToItsOwnText)
{
    load("KeepAllRichText { objectName: 'text'; width: 400; font.pixelSize: 20 }");
    QQuickItem *text = find("text");
    text->setProperty("content", QVariant::fromValue(textOf("한국어 문장을 읽어요")));
    ASSERT_TRUE(text->property("text").toString().contains(joiner));
    const QString source = QStringLiteral("한국어 문장을 읽어요");
    const QString shown = [&] {
        QString out;
        QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, out), Q_ARG(int, 0), Q_ARG(int, 1000));
        return out;
    }();
    // The source has 11 characters in three words of three syllables. Two joiners inside a word
    // make six extra, so 17 are shown.
    ASSERT_EQ(shown.size(), source.size() + 6);
    // Each syllable of the source, found in the shown text, maps back to its own offset.
    for (qsizetype n = 0, shownAt = 0; n < source.size(); ++n, ++shownAt) {
        // Skips joiners so that both indexes stand on the same syllable: source offsets 1, 2 and 3
        // are shown offsets 2, 4 and 5.
        while (shown.at(shownAt) == joiner)
            ++shownAt;
        SCOPED_TRACE(n);
        QRectF at;
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, int(shownAt)));
        QRectF next;
        QMetaObject::invokeMethod(
            text, "positionToRectangle", Q_RETURN_ARG(QRectF, next), Q_ARG(int, int(shownAt) + 1));
        QVariant offset;
        QMetaObject::invokeMethod(text, "sourceOffsetAt", Q_RETURN_ARG(QVariant, offset),
            Q_ARG(QVariant, QPointF(at.x() + (next.x() - at.x()) * 0.7, at.center().y())));
        EXPECT_EQ(offset.toInt(), n);
    }
}

TEST_F(MarkdownViewTest, JoinedKoreanWrapsOnlyAtSpaces)
{
    load("KeepAllRichText { objectName: 'text'; width: 150; font.pixelSize: 18 }");
    QQuickItem *text = find("text");
    text->setProperty("content",
        QVariant::fromValue(
            textOf("세포 호흡은 포도당을 분해해 에너지를 만드는 과정이에요 미토콘드리아에서 일어나요")));
    QString shown;
    QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0), Q_ARG(int, 1000));
    // Several widths, each wider than the longest word, so that a break inside a word would show at one of them.
    for (int width = 160; width <= 300; width += 13) {
        SCOPED_TRACE(width);
        text->setWidth(width);
        int lines = 1;
        double lastY = -1;
        for (int i = 0; i < shown.size(); ++i) {
            QRectF at;
            QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, i));
            // A larger y means character i starts a new line, so the one before it must be a
            // space. The extra pixel absorbs small differences in height, and the first character
            // has no earlier y to compare with.
            if (lastY >= 0 && at.y() > lastY + 1) {
                ++lines;
                EXPECT_EQ(shown.at(i - 1), QLatin1Char(' ')) << "line broken inside a word at " << i;
            }
            lastY = at.y();
        }
        // Guards against passing for the wrong reason: without at least two breaks the check above
        // would hardly have run.
        EXPECT_GT(lines, 2);
    }
}

TEST_F(MarkdownViewTest, ASelectableBlockCopiesWithoutJoiners)
{
    load("KeepAllRichText { objectName: 'text'; width: 400; selectable: true }");
    QQuickItem *text = find("text");
    text->setProperty("content", QVariant::fromValue(textOf("한국어 문장을 복사해요")));
    // The clipboard outlives a single test, so it is emptied first; otherwise old text could hide
    // a copy that did nothing. The item needs focus to receive the key press.
    QGuiApplication::clipboard()->clear();
    text->forceActiveFocus();
    QMetaObject::invokeMethod(text, "selectAll");
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("한국어 문장을 복사해요"));
}

TEST_F(MarkdownViewTest, NotesDrawEveryBlockKindAndWebLinksOpenOutside)
{
    QQuickItem *view = load(R"(
        Rectangle {
            anchors.fill: parent; color: "#F7F7F5"
            Rectangle {
                x: 40; y: 20; width: parent.width - 80; height: notes.implicitHeight + 32
                radius: 10; border.color: "#E6E6E6"
                NoteMarkdown { id: notes; objectName: "notes"; x: 28; y: 16; width: parent.width - 56; bulletGap: 4 }
            }
        }
    )",
        QSize(1280, 800));
    QQuickItem *notes = find("notes");
    notes->setProperty("text", QString::fromUtf8(kNoteSample));
    // Blocks are laid out while events run, so the test waits for the height to grow before
    // looking at any item.
    ASSERT_TRUE(test::spinUntil([&] { return notes->height() > 400; }));

    // The picture is written only when the variable names a directory, and no check depends on it.
    if (const QByteArray dir = qgetenv("TAVONI_SCREENSHOT_DIR"); !dir.isEmpty())
        window.grabWindow().save(QDir(QString::fromUtf8(dir)).filePath(QStringLiteral("note_markdown.png")));

    // The emoji of the heading must not be shown, while raw HTML and TeX must appear as their
    // source.
    EXPECT_EQ(textHolding(view, QStringLiteral("🌱")), nullptr);
    EXPECT_NE(textHolding(view, QStringLiteral("<img src=")), nullptr);
    EXPECT_NE(textHolding(view, QStringLiteral("\\(C_6H_{12}O_6")), nullptr);

    QQuickItem *table = findIn(notes, "markdownTableScroller");
    ASSERT_NE(table, nullptr);
    QQuickItem *firstCell = textHolding(table, QStringLiteral("단계"));
    ASSERT_NE(firstCell, nullptr);
    // The first column of a fitted table gets at most a quarter of the width, with half a pixel
    // for rounding. As the table fits, it must not take drags.
    EXPECT_LE(firstCell->parentItem()->width(), table->width() * 0.25 + 0.5);
    EXPECT_FALSE(table->property("interactive").toBool());

    QQuickItem *linked = textHolding(view, QStringLiteral("교과서"));
    ASSERT_NE(linked, nullptr);
    const QString shown = linked->property("plainText").toString();
    // Text outside the link opens nothing.
    clickCharacter(linked, 0);
    EXPECT_TRUE(launcher.opened.isEmpty());
    QString joinedText;
    QMetaObject::invokeMethod(linked, "getText", Q_RETURN_ARG(QString, joinedText), Q_ARG(int, 0), Q_ARG(int, 1000));
    // Looks for one syllable, because joiners split the whole word in this string. Its first
    // occurrence is the start of the link.
    clickCharacter(linked, int(joinedText.indexOf(QStringLiteral("교"))));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened.first(), QUrl(QStringLiteral("https://example.org/ch3")));
    EXPECT_FALSE(shown.contains(joiner));
}

TEST_F(MarkdownViewTest, BookTablesScrollAndPageLinksOpenTheirPage)
{
    load(R"(
        BookMarkdown { objectName: "book"; width: 500; pageLinks: BookPageLinks { objectName: "pages" } }
    )");
    // BookPageLinks is not a visual item, so it is fetched through findObject and cast.
    auto *pages = qobject_cast<BookPageLinks *>(findObject("pages"));
    ASSERT_NE(pages, nullptr);
    BookPageTable table;
    table.pageCount = 10;
    table.labelSource = QStringLiteral("pdf");
    for (int page = 1; page <= 10; ++page)
        table.labels.append(QString::number(page + 100));
    pages->setTable(table);
    QSignalSpy requested(pages, &BookPageLinks::pageRequested);

    QQuickItem *book = find("book");
    book->setProperty("text",
        QStringLiteral(
            "본문은 p.5 를 보세요.\n\n| 가 | 나 | 다 | 라 |\n|--|--|--|--|\n"
            "| 아주 긴 설명이 들어가는 칸이라서 넓어져요 아주 긴 설명이 들어가는 칸 | 두 번째 칸도 길게 써 두어요 "
            "길게 길게 | 세 번째 칸도 길게 써 두어요 길게 길게 | 네 번째 칸 |\n"));
    ASSERT_TRUE(test::spinUntil([&] { return book->height() > 50; }));

    QQuickItem *scroller = findIn(book, "markdownTableScroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->property("interactive").toBool());
    // Three long columns may take up to 240 each, more than the 500 available, so the content has
    // to outgrow the view and scroll.
    EXPECT_GT(scroller->property("contentWidth").toDouble(), scroller->width());
    QQuickItem *cell = textHolding(scroller, QStringLiteral("아주 긴 설명"));
    ASSERT_NE(cell, nullptr);
    EXPECT_LE(cell->parentItem()->width(), 240);

    QQuickItem *linked = textHolding(book, QStringLiteral("p.105"));
    ASSERT_NE(linked, nullptr);
    QString shown;
    QMetaObject::invokeMethod(linked, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0), Q_ARG(int, 1000));
    // One past the start of the match lands on the dot, well inside the link.
    clickCharacter(linked, int(shown.indexOf(QStringLiteral("p.105"))) + 1);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 5);
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(MarkdownViewTest, ChatAnswersHoldBackAGrowingNoticeAndOpenOnlyWebLinks)
{
    load(R"(
        ChatMarkdown { objectName: "chat"; width: 600; growing: true; pageLinks: BookPageLinks { objectName: "pages" } }
    )");
    auto *pages = qobject_cast<BookPageLinks *>(findObject("pages"));
    ASSERT_NE(pages, nullptr);
    BookPageTable table;
    table.pageCount = 10;
    table.labelSource = QStringLiteral("pdf");
    for (int page = 1; page <= 10; ++page)
        table.labels.append(QString::number(page));
    pages->setTable(table);
    QSignalSpy requested(pages, &BookPageLinks::pageRequested);

    QQuickItem *chat = find("chat");
    chat->setProperty("text",
        QStringLiteral("p.5 를 보세요. [웹](https://example.org/a) [파일](file:///etc/passwd)\n\n"
                       "강의에서 직접 다루지 않은 내용입니다."));
    ASSERT_TRUE(test::spinUntil([&] { return chat->height() > 10; }));
    // While the answer is growing, the closing notice is held back, although the paragraph before
    // it is already drawn.
    EXPECT_EQ(textHolding(chat, QStringLiteral("다루지")), nullptr);

    QQuickItem *linked = textHolding(chat, QStringLiteral("p.5"));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->property("font").value<QFont>().pixelSize(), 16);
    QString shown;
    QMetaObject::invokeMethod(linked, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0), Q_ARG(int, 1000));
    // The file link is clicked first and must do nothing. The counts are read after the three
    // clicks, so one launch and one page request also prove that neither link triggered the
    // other's path.
    clickCharacter(linked, int(shown.indexOf(QStringLiteral("파"))));
    clickCharacter(linked, int(shown.indexOf(QStringLiteral("웹"))));
    clickCharacter(linked, int(shown.indexOf(QStringLiteral("p.5"))) + 1);
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened.first(), QUrl(QStringLiteral("https://example.org/a")));
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 5);

    // Finished with nothing after it, the notice is part of the answer.
    chat->setProperty("growing", false);
    EXPECT_TRUE(test::spinUntil([&] { return textHolding(chat, QStringLiteral("다루지")) != nullptr; }));
}

/// Rows of `shot` between `top` and `bottom` that hold ink (any pixel much darker than the white ground).
std::pair<int, int> inkRows(const QImage &shot, int top, int bottom)
{
    int first = -1;
    int last = -1;
    for (int y = top; y < bottom && y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (qGray(shot.pixel(x, y)) < 160) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return { first, last };
}

TEST_F(MarkdownViewTest, AnAnswerKeepsAsMuchRoomAboveItsFirstLineAsBelowItsLast)
{
    load(R"(
        Rectangle {
            color: "white"; width: 600; height: 400
            ChatMarkdown { objectName: "chat"; width: 600 }
        }
    )");
    QQuickItem *chat = find("chat");
    const char *answers[] = { "한 줄짜리 답이에요.", "첫 문단이에요.\n\n둘째 문단이에요.", "- 첫째 항목\n- 둘째 항목" };
    for (const char *answer : answers) {
        SCOPED_TRACE(answer);
        chat->setProperty("text", QString::fromUtf8(answer));
        ASSERT_TRUE(test::spinUntil([&] { return chat->height() > 10; }));
        // From the second answer on, the old height already meets the wait above, so the remaining
        // events must run before the window is captured, or the picture could show the previous
        // text.
        test::drainEvents();
        const QImage shot = window.grabWindow();
        // The item sits at the top of the window, so image rows serve as item rows as long as the
        // window is drawn at one pixel per unit.
        const int height = qRound(chat->height());
        const auto [first, last] = inkRows(shot, 0, height);
        ASSERT_GE(first, 0);
        // With a height of 40, ink from row 8 to row 31 leaves 8 rows above and 40 - 1 - 31 = 8
        // below. Three rows of slack allow for letter shapes that do not fill their line evenly.
        EXPECT_NEAR(first, height - 1 - last, 3) << "room above " << first << ", below " << height - 1 - last;
    }
}

} // namespace
} // namespace tavoni
