/*
 * Builds complete PDFs from Markdown through the real export, then reads the bytes back with two
 * libraries: Qt PDF for text, page sizes and metadata, and Poppler for links, named destinations
 * and fonts. `build` waits for the export under a fixed clock and returns a `Built` that keeps the
 * bytes and both readers together. `linksOn`, `destinationPage` and `backLinks` turn Poppler's
 * answers into plain values, which the tests compare with the text Qt finds on the same page. Page
 * indexes passed in are 0-based while link targets are 1-based, so the tests subtract one when
 * they cross over.
 */
#include "app/services/export/pdf/pdf_build.h"
#include "app/services/export/pdf/pdf_measurer.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <poppler/qt6/poppler-link.h>
#include <poppler/qt6/poppler-qt6.h>

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using tavoni::pdf::PdfFonts;

const PdfFonts kFonts { QStringLiteral("Material Icons"), 0xE0F0 };
// Used as the export's clock. The first test also expects it spelled out in the raw bytes as
// `D:20261217054929`, so a change here needs the same change there.
const QDateTime kMoment(QDate(2026, 12, 17), QTime(5, 49, 29), Qt::UTC);

// Every sentence carries the seed and its own index, so a test can look for one exact sentence:
// seed 11 runs from "11-0에서" to "11-11에서".
QString paragraph(int seed)
{
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("문장 %1-%2에서 한국어 글자가 이어지고 단어가 흘러갑니다. ").arg(seed).arg(i);
    return text.trimmed();
}

/// Notes long enough for several pages: three numbered majors with sub headings, a key-point box, a table, an
/// emoji, a web link and a link that may not be opened.
QString notes()
{
    QString text = QStringLiteral(
        "# 시험 강의 — 상세노트\n\n2026년 12월 17일 · 출처: [원본 강의](https://example.com/lecture)\n\n");
    // Three majors with three subs each give the 12 headings that the contents test counts. The
    // paragraph seeds are major * 10 + sub, so they run from 11 to 33.
    for (int major = 1; major <= 3; ++major) {
        text += QStringLiteral("## %1. 큰 제목 %1\n\n").arg(major);
        text += QStringLiteral("> **핵심 요약**\n>\n> **%1-1.** 요점 **굵게** 정리\n\n").arg(major);
        for (int sub = 1; sub <= 3; ++sub) {
            // `arg` replaces every occurrence of the lowest marker left, so the first call fills
            // both `%1` and the second both `%2`: major 2 and sub 3 give "2-3. 작은 제목 2-3".
            text += QStringLiteral("### %1-%2. 작은 제목 %1-%2\n\n").arg(major).arg(sub);
            text += paragraph(major * 10 + sub) + QStringLiteral("\n\n");
            // The `javascript:` target must disappear from the PDF's links while its label stays
            // readable as text; the contents test checks both.
            text += QStringLiteral("- 목록 항목 😀 이모지\n- [위험한 링크](javascript:alert(1))\n\n");
        }
        text += QStringLiteral("| 열 가 | 열 나 |\n|---|---|\n| 칸 %1 | 값 |\n\n").arg(major);
    }
    return text;
}

// Held through a `unique_ptr` because `buffer` points at the `bytes` member: moving the struct
// itself would leave that pointer behind. Members are destroyed in reverse order, so the Qt reader
// goes before the buffer it reads, and the buffer before the bytes.
struct Built
{
    QByteArray bytes;
    std::unique_ptr<Poppler::Document> poppler;
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QPdfDocument> qtPdf;

    QString pageText(int page) const { return qtPdf->getAllText(page).text(); }
    /// The first page, 0-based, whose text holds `needle`.
    int pageOf(const QString &needle) const
    {
        // Each page is searched on its own, so a phrase that runs over a page end is not found.
        for (int page = 0; page < qtPdf->pageCount(); ++page)
            if (pageText(page).contains(needle))
                return page;
        return -1;
    }
};

std::unique_ptr<Built> build(
    const QString &markdown, bool withToc, const QString &title = QStringLiteral("시험 강의 — 상세노트"))
{
    auto built = std::make_unique<Built>();
    tavoni::pdf::PdfBuildSeams seams;
    seams.now = [] { return kMoment; };
    // The bytes have to be in place before the next lines, since both readers are set up from
    // them.
    built->bytes = tavoni::test::await(tavoni::pdf::buildPdf(markdown, title, withToc, kFonts, seams));
    built->poppler = Poppler::Document::loadFromData(built->bytes);
    built->buffer = std::make_unique<QBuffer>(&built->bytes);
    built->buffer->open(QIODevice::ReadOnly);
    built->qtPdf = std::make_unique<QPdfDocument>();
    // This load returns no result. A test that depends on it succeeding has to look at `status()`,
    // as the first test does.
    built->qtPdf->load(built->buffer.get());
    return built;
}

/// An internal link: where it sits on its page (in points) and the page it opens (1-based).
struct InternalLink
{
    QRectF area;
    int target = 0;
};

struct PageLinks
{
    std::vector<InternalLink> internal;
    QStringList uris;
};

PageLinks linksOn(const Poppler::Document &document, int page)
{
    PageLinks found;
    const std::unique_ptr<Poppler::Page> shown = document.page(page);
    const QSizeF size = shown->pageSizeF();
    for (const std::unique_ptr<Poppler::Link> &link : shown->links()) {
        // Poppler gives link areas as fractions of the page. Normalizing removes negative widths
        // or heights, so `bottom()` really is the lower edge, and scaling by the page size gives
        // points: a y of 0.05 on a page 841.89 pt high becomes about 42.1 pt.
        const QRectF unit = link->linkArea().normalized();
        const QRectF area(unit.x() * size.width(), unit.y() * size.height(), unit.width() * size.width(),
            unit.height() * size.height());
        // The link type decides which cast is valid. Links of other types are left out of both
        // lists.
        if (link->linkType() == Poppler::Link::Goto)
            found.internal.push_back(
                { area, static_cast<Poppler::LinkGoto *>(link.get())->destination().pageNumber() });
        else if (link->linkType() == Poppler::Link::Browse)
            found.uris.append(static_cast<Poppler::LinkBrowse *>(link.get())->url());
    }
    return found;
}

/// The page a named destination opens (1-based), 0 when the document has no such name.
int destinationPage(Poppler::Document &document, const QString &name)
{
    const std::unique_ptr<Poppler::LinkDestination> target = document.linkDestination(name);
    return target ? target->pageNumber() : 0;
}

/// Links above the text area: the way back to the contents.
qsizetype backLinks(const PageLinks &links)
{
    // The whole link must lie within the top margin, which keeps contents entries in the text area
    // out of the count even if they too open page 1.
    return std::count_if(links.internal.begin(), links.internal.end(),
        [](const InternalLink &link) { return link.area.bottom() <= tavoni::pdf::kMarginTop && link.target == 1; });
}

TEST(PdfDocument, NumberedA4PagesWithInfoFontsAndKoreanText)
{
    const std::unique_ptr<Built> built = build(notes(), true);
    // Poppler returns null for bytes it cannot load, so this must hold before `fonts()` is called
    // below.
    ASSERT_TRUE(built->poppler);
    const QPdfDocument &pdf = *built->qtPdf;
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 3);
    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE(page);
        // A4 is 210 by 297 mm; at 72 points to 25.4 mm that makes 595.2756 by 841.8898 points.
        EXPECT_NEAR(pdf.pagePointSize(page).width(), 595.2756, 0.01);
        EXPECT_NEAR(pdf.pagePointSize(page).height(), 841.8898, 0.01);
        EXPECT_TRUE(built->pageText(page).contains(QStringLiteral("%1 / %2").arg(page + 1).arg(pages)));
    }
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Title).toString(), "시험 강의 — 상세노트");
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Author).toString(), "Tavoni");
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::Creator).toString(), "Tavoni");
    EXPECT_EQ(pdf.metaData(QPdfDocument::MetaDataField::CreationDate).toDateTime().toUTC(), kMoment);
    // Looks at the raw file, because the metadata check above compares moments only and would not
    // notice a different UTC offset.
    EXPECT_TRUE(built->bytes.contains("/CreationDate (D:20261217054929+00'00')"));

    EXPECT_NE(built->pageOf(QStringLiteral("한국어 글자가 이어지고")), -1);
    EXPECT_NE(built->pageOf(QStringLiteral("😀")), -1);
    // Every paragraph is there once the cuts are done, in order.
    const int firstWords = built->pageOf(QStringLiteral("11-0에서"));
    // Seed 33, sentence 11 is the last sentence of the last paragraph. The strict comparison below
    // also needs it on a later page than the first sentence.
    const int lastWords = built->pageOf(QStringLiteral("33-11에서"));
    EXPECT_NE(firstWords, -1);
    EXPECT_NE(lastWords, -1);
    EXPECT_LT(firstWords, lastWords);

    QStringList embedded;
    for (const Poppler::FontInfo &font : built->poppler->fonts())
        if (font.isEmbedded())
            embedded.append(font.name());
    // An embedded subset has a tag in front of its font name, so the name is searched for inside
    // the joined list instead of being compared whole.
    EXPECT_TRUE(embedded.join(u' ').contains(QStringLiteral("NotoSansCJKkr-Regular")))
        << embedded.join(u' ').toStdString();
    EXPECT_TRUE(embedded.join(u' ').contains(QStringLiteral("NotoSansCJKkr-Bold")));
}

TEST(PdfDocument, ContentsAndBackLinksReachTheirPagesAndOnlyWebLinksAreLinks)
{
    const std::unique_ptr<Built> built = build(notes(), true);
    Poppler::Document &document = *built->poppler;
    ASSERT_TRUE(built->pageText(0).contains(QStringLiteral("목차")));

    // Each contents line opens the page its heading is on.
    const PageLinks first = linksOn(document, 0);
    const std::unique_ptr<Poppler::Page> contentsPage = document.page(0);
    QStringList entries;
    for (const InternalLink &link : first.internal) {
        // `simplified` turns line breaks and runs of spaces into single spaces on both sides, so
        // an entry still matches its heading when either one wraps.
        const QString entry = contentsPage->text(link.area).simplified();
        entries.append(entry);
        EXPECT_TRUE(built->pageText(link.target - 1).simplified().contains(entry)) << entry.toStdString();
    }
    EXPECT_EQ(entries.size(), 12) << entries.join(u'|').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("2-3. 작은 제목 2-3"))) << entries.join(u'|').toStdString();
    for (const QString &name : { QStringLiteral("major_1"), QStringLiteral("sub_2_3"), QStringLiteral("major_3") }) {
        SCOPED_TRACE(name.toStdString());
        // Picks the heading from the destination's name: `major_3` ends in 3 and gives "3. 큰 제목",
        // while the one sub name has a fixed heading.
        const QString heading
            = name.startsWith(u'm') ? QStringLiteral("%1. 큰 제목").arg(name.back()) : QStringLiteral("2-3. 작은 제목");
        const int page = destinationPage(document, name);
        ASSERT_GT(page, 0);
        EXPECT_TRUE(built->pageText(page - 1).contains(heading));
    }

    // "목차 ↑" on every later page leads to the contents on page 1.
    EXPECT_EQ(destinationPage(document, QStringLiteral("toc")), 1);
    EXPECT_EQ(backLinks(first), 0);
    EXPECT_FALSE(built->pageText(0).contains(QStringLiteral("목차 ↑")));
    for (int page = 1; page < document.numPages(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(backLinks(linksOn(document, page)), 1);
        EXPECT_TRUE(built->pageText(page).contains(QStringLiteral("목차 ↑")));
    }

    QStringList uris;
    for (int page = 0; page < document.numPages(); ++page)
        uris += linksOn(document, page).uris;
    // The lists must be equal, so the source link has to appear exactly once in the whole document
    // and none of the nine `javascript:` links may appear.
    EXPECT_EQ(uris, QStringList { "https://example.com/lecture" });
    EXPECT_NE(built->pageOf(QStringLiteral("위험한 링크")), -1);
}

TEST(PdfDocument, NoContentsWithOneMajorOrWhenTheItemHasNone)
{
    // Two separate reasons for leaving the contents out: the first case asks for them but has a
    // single major, the second has three majors but does not ask.
    const struct
    {
        const char *name;
        QString markdown;
        bool withToc;
    } cases[] = {
        { "one major heading", QStringLiteral("# 제목\n\n## 1. 하나\n\n### 1-1. 작은\n\n본문\n"), true },
        { "the item carries no contents", notes(), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Built> built = build(c.markdown, c.withToc);
        // The back link's label also contains this word, so one search rules out both the contents
        // and the links back to them.
        EXPECT_EQ(built->pageOf(QStringLiteral("목차")), -1);
        EXPECT_EQ(destinationPage(*built->poppler, QStringLiteral("toc")), 0);
        for (int page = 0; page < built->poppler->numPages(); ++page)
            EXPECT_TRUE(linksOn(*built->poppler, page).internal.empty());
    }
}

} // namespace
