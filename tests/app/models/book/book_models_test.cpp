/*
 * Checks how book data from JSON becomes page tables, manifests, chapter bodies, overviews and
 * expiring addresses, and how the stored forms survive a write and a read. The tests feed small
 * JSON fragments to the readers and compare the values, with times passed in so that nothing
 * depends on the clock. Two levels of strictness run through them: a page table with a wrong count
 * or source is refused whole, while lists of chapters, blocks or questions drop the bad entries
 * and keep the rest. Fractional numbers are cut down to whole ones in page, section and pixel
 * fields.
 */
#include "app/models/book/book_manifest.h"
#include "app/models/book/book_overview.h"
#include "app/models/book/book_page.h"
#include "platform/time/iso8601.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni {
namespace {

// Wraps the text in an array and takes its first element, so that a fixture may be a bare string
// or number as well as an object. Broken JSON throws, because otherwise a typing slip in a fixture
// could pass for input the reader rightly refuses.
QJsonValue json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error);
    if (error.error != QJsonParseError::NoError)
        throw std::logic_error(std::string("bad fixture: ") + text);
    return document.array().first();
}

// The text must be a valid ISO time, since the parsed result is dereferenced directly.
time::Instant at(const char *iso)
{
    return *time::parseIso(QString::fromLatin1(iso));
}

TEST(BookPageTableTest, IsAcceptedOnlyWithOneLabelPerPageAndANamedSource)
{
    struct Case
    {
        const char *name;
        const char *json;
        bool accepted;
    };
    // The count is cut to a whole number before it is compared with the labels: 12.9 becomes 12,
    // so twelve labels fit and thirteen do not. A book of no pages with no labels is still a valid
    // table.
    const Case cases[] = {
        { "three pages", R"({"page_count":3,"labels":["i","ii","1"],"label_source":"pdf"})", true },
        { "ocr", R"({"page_count":1,"labels":["1"],"label_source":"ocr"})", true },
        { "index", R"({"page_count":1,"labels":["1"],"label_source":"index"})", true },
        { "no pages", R"({"page_count":0,"labels":[],"label_source":"pdf"})", true },
        { "one label too many", R"({"page_count":2,"labels":["1","2","3"],"label_source":"pdf"})", false },
        { "one label short", R"({"page_count":2,"labels":["1"],"label_source":"pdf"})", false },
        { "no source", R"({"page_count":1,"labels":["1"]})", false },
        { "another source", R"({"page_count":1,"labels":["1"],"label_source":"guess"})", false },
        { "count as text", R"({"page_count":"1","labels":["1"],"label_source":"pdf"})", false },
        { "labels not a list", R"({"page_count":1,"labels":"1","label_source":"pdf"})", false },
        { "12.9 pages want 12 labels",
            R"({"page_count":12.9,"labels":["1","2","3","4","5","6","7","8","9","10","11","12"],"label_source":"pdf"})",
            true },
        { "12.9 pages with 13 labels",
            R"({"page_count":12.9,"labels":["1","2","3","4","5","6","7","8","9","10","11","12","13"],"label_source":"pdf"})",
            false },
        { "not an object", R"([1])", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bookPageTableFromJson(json(c.json)).has_value(), c.accepted);
    }
    // Picks the 12.9 page case by its position, so a row inserted above it must shift this index
    // too.
    EXPECT_EQ(bookPageTableFromJson(json(cases[10].json))->pageCount, 12);
}

TEST(BookPageTableTest, KeepsShortPrintedLabelsTrimmedAndEmptiesTheRest)
{
    // Counts 33 characters with its padding and 30 without. It is expected to come out empty like
    // the label of 33 letters, so trimming does not rescue it.
    const QString thirtyPadded = QString(30, u'x') + QStringLiteral("   ");
    QJsonObject table { { "page_count", 6 }, { "label_source", "pdf" },
        { "labels", QJsonArray { "   12 ", QString(33, u'a'), thirtyPadded, "   ", 7, QJsonValue::Null } },
        { "unreadable", QJsonArray { 5, 2.7, "3", 1 } } };
    const std::optional<BookPageTable> read = bookPageTableFromJson(table);
    ASSERT_TRUE(read);
    // Refused labels leave an empty entry instead of being removed, which keeps six entries for
    // six pages and each label at its own page.
    const QList<std::optional<QString>> expected { QStringLiteral("12"), std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt };
    EXPECT_EQ(read->labels, expected);
    // From 5, 2.7, "3" and 1 the text is dropped and 2.7 becomes 2, and the pages come back in
    // ascending order. Page 3 therefore counts as readable below.
    EXPECT_EQ(read->unreadableIn(1, 6), (QList<int> { 1, 2, 5 }));
    EXPECT_EQ(read->unreadableIn(2, 4), (QList<int> { 2 }));
    EXPECT_TRUE(read->isUnreadable(5));
    EXPECT_FALSE(read->isUnreadable(3));
}

TEST(BookPageTableTest, UnknownTableHasOnlyItsPageCount)
{
    EXPECT_EQ(BookPageTable::unknown(12).pageCount, 12);
    // A negative page count is raised to zero.
    EXPECT_EQ(BookPageTable::unknown(-3).pageCount, 0);
    EXPECT_FALSE(BookPageTable::unknown(12).isKnown());
    EXPECT_TRUE(BookPageTable::unknown(12).labels.isEmpty());
    EXPECT_TRUE(BookPageTable::unknown(12).unreadable.isEmpty());
}

TEST(BookManifestTest, ReadsChaptersLenientlyKeepingTheReadableOnes)
{
    // The second chapter lacks a status and the last entry is no object, so two of four remain.
    // Within the first chapter, page 7.9 becomes 7, the section's last page of 0 means none, and
    // the blank section and the number 5 are dropped.
    const BookManifest manifest = BookManifest::fromJson(json(R"({"version": 3, "chapters": [
        {"chapter_no": 1, "title": "세포", "first_page": 3, "last_page": 7.9, "status": "done",
         "can_retry": "true", "gist": "  요약  ", "updated_at": "2026-03-01T09:00:00.000Z",
         "sections": [{"title": " 막 ", "first_page": 3, "last_page": 0}, {"title": "  "}, 5]},
        {"chapter_no": 2, "first_page": 8, "last_page": 9},
        {"chapter_no": 3, "first_page": 10, "last_page": 12, "status": "failed", "can_retry": true, "gist": " "},
        "x"]})"),
        at("2026-03-02T00:00:00Z"));
    EXPECT_FALSE(manifest.version) << "a version that is no text";
    EXPECT_FALSE(manifest.pages);
    ASSERT_EQ(manifest.chapters.size(), 2) << "the chapter without a status is skipped";
    const BookChapter &first = manifest.chapters[0];
    EXPECT_EQ(first.lastPage, 7);
    EXPECT_FALSE(first.canRetry) << "only the boolean true offers a retry";
    EXPECT_EQ(first.gist, QStringLiteral("요약"));
    ASSERT_EQ(first.sections.size(), 1);
    EXPECT_EQ(first.sections[0], (BookSection { QStringLiteral("막"), 3, std::nullopt }));
    EXPECT_FALSE(first.blocks);
    EXPECT_TRUE(manifest.chapters[1].canRetry);
    // A gist of white space only reads as none, whereas the missing title of the same chapter
    // reads as empty text.
    EXPECT_FALSE(manifest.chapters[1].gist);
    EXPECT_EQ(manifest.chapters[1].title, QString());
    // The two stamps have different sources: the list stamp is the time handed to the reader, and
    // the chapters stamp comes from the chapters' own update times. Only the first chapter has one
    // here.
    EXPECT_EQ(manifest.listStamp, at("2026-03-02T00:00:00Z"));
    EXPECT_EQ(manifest.chaptersStamp(), at("2026-03-01T09:00:00Z"));
    EXPECT_TRUE(manifest.hasManyChapters());
}

TEST(BookManifestTest, ChapterStatusesAreToldApart)
{
    struct Case
    {
        const char *status;
        bool done;
        bool retrying;
    };
    // Failed and processing are neither done nor retrying, so a false answer from one check says
    // nothing about the other.
    for (const Case &c :
        { Case { "done", true, false }, Case { "failed", false, false }, Case { "retry_queued", false, true },
            Case { "retrying", false, true }, Case { "processing", false, false } }) {
        SCOPED_TRACE(c.status);
        BookChapter chapter;
        chapter.status = QString::fromLatin1(c.status);
        EXPECT_EQ(chapter.isDone(), c.done);
        EXPECT_EQ(chapter.isRetrying(), c.retrying);
    }
}

TEST(BookChapterBodyTest, ReadsBlocksAndFiguresByTheirRules)
{
    struct BlockCase
    {
        const char *name;
        const char *json;
        std::optional<BookChapterBlock> block;
    };
    // An empty figure name does not count as a figure, so the block falls back to its text, even
    // an empty one. A block with neither key is refused, which keeps empty text apart from no
    // content.
    const BlockCase blocks[] = {
        { "figure wins over md", R"({"section": 1, "figure": "f7", "md": "글"})",
            BookChapterBlock::figureBlock(QStringLiteral("f7"), 1) },
        { "both empty is an empty text", R"({"figure": "", "md": ""})", BookChapterBlock::text(QString()) },
        { "negative section is none", R"({"section": -1, "md": "a"})", BookChapterBlock::text(QStringLiteral("a")) },
        { "section 2.6 is 2", R"({"section": 2.6, "md": "a"})", BookChapterBlock::text(QStringLiteral("a"), 2) },
        { "neither", R"({"section": 0})", std::nullopt },
        { "not an object", R"("md")", std::nullopt },
    };
    for (const BlockCase &c : blocks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BookChapterBlock::fromJson(json(c.json)), c.block);
    }

    struct FigureCase
    {
        const char *name;
        const char *json;
        bool read;
        double x0, x1;
        bool croppable;
        bool crop;
    };
    // A box reaching past the page is clamped, so -0.2 and 1.4 become 0 and 1, but a wrong type or
    // a missing corner refuses the figure. A box too narrow to crop still reads. An unusable crop
    // costs only the crop: a height of 0.5 leaves no whole pixel, yet the figure stays.
    const FigureCase figures[] = {
        { "clamped box", R"({"id":"f","page_no":4,"bbox":[-0.2,0.1,1.4,0.9]})", true, 0.0, 1.0, true, false },
        { "string in the box", R"({"id":"f","page_no":4,"bbox":[0.1,"0.2",0.3,0.4]})", false, 0, 0, false, false },
        { "three corners", R"({"id":"f","page_no":4,"bbox":[0.1,0.2,0.3]})", false, 0, 0, false, false },
        { "empty id", R"({"id":"","page_no":4,"bbox":[0,0,1,1]})", false, 0, 0, false, false },
        { "a hundredth wide", R"({"id":"f","page_no":4,"bbox":[0,0,0.01,1]})", true, 0.0, 0.01, false, false },
        { "with crop", R"({"id":"f","page_no":4,"bbox":[0,0,1,1],"crop":{"attempt_id":"a1","w":800.7,"h":400}})", true,
            0.0, 1.0, true, true },
        { "crop without attempt", R"({"id":"f","page_no":4,"bbox":[0,0,1,1],"crop":{"attempt_id":"","w":8,"h":4}})",
            true, 0.0, 1.0, true, false },
        { "crop of no width", R"({"id":"f","page_no":4,"bbox":[0,0,1,1],"crop":{"attempt_id":"a","w":0,"h":4}})", true,
            0.0, 1.0, true, false },
        { "crop under a pixel high",
            R"({"id":"f","page_no":4,"bbox":[0,0,1,1],"crop":{"attempt_id":"a","w":8,"h":0.5}})", true, 0.0, 1.0, true,
            false },
    };
    for (const FigureCase &c : figures) {
        SCOPED_TRACE(c.name);
        const std::optional<BookFigure> figure = BookFigure::fromJson(json(c.json));
        ASSERT_EQ(figure.has_value(), c.read);
        // Refused figures have no fields to compare. The assertion above has already confirmed
        // that the refusal was expected.
        if (!figure)
            continue;
        EXPECT_DOUBLE_EQ(figure->x0, c.x0);
        EXPECT_DOUBLE_EQ(figure->x1, c.x1);
        EXPECT_EQ(figure->isCroppable(), c.croppable);
        EXPECT_EQ(figure->crop.has_value(), c.crop);
    }
    // Uses the crop case by its position in the list. The width 800.7 is cut to 800, and the cache
    // key joins the book and figure ids passed in with the crop's own attempt id, so a new attempt
    // gets a new key.
    EXPECT_EQ(BookFigure::fromJson(json(figures[5].json))->crop->w, 800);
    EXPECT_EQ(BookFigure::fromJson(json(figures[5].json))->crop->cacheKey("12", "f7"), QStringLiteral("fig/12/a1/f7"));
}

TEST(BookChapterBodyTest, IsAbsentUnlessDoneWithABlockList)
{
    EXPECT_FALSE(BookChapterBody::fromJson(json(R"({"status":"failed","blocks":[]})")));
    EXPECT_FALSE(BookChapterBody::fromJson(json(R"({"status":"done"})")));
    // Only the status and the block list decide whether there is a body. The stray 7 is skipped,
    // and figures that are not a list count as no figures.
    const std::optional<BookChapterBody> body = BookChapterBody::fromJson(
        json(R"({"status":"done","blocks":[{"md":"a"},7],"figures":"none","updated_at":"2026-03-01T09:00:00Z"})"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->blocks.size(), 1);
    EXPECT_TRUE(body->figures.isEmpty());
    EXPECT_EQ(body->updatedAt, at("2026-03-01T09:00:00Z"));
}

TEST(BookOverviewTest, IsAbsentOnlyWithoutLeadAndPartsAndSkipsBadItems)
{
    // Neither value has a usable type, so there is no overview. In the next case the empty chapter
    // list alone is enough for one.
    EXPECT_FALSE(BookOverview::fromJson(json(R"({"lead_md": 3, "chapters": "x"})"), std::nullopt));
    const std::optional<BookOverview> empty
        = BookOverview::fromJson(json(R"({"lead_md": null, "chapters": []})"), std::nullopt);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->leadMd, QString());
    EXPECT_TRUE(empty->parts.isEmpty());

    // The part with only a heading is skipped for want of text. The part holding just white space,
    // including a wide space, stays in the list but is no key point. Of the questions, the blank
    // one and the one with a numeric answer go. Headings, questions and answers are trimmed, while
    // the part's text keeps its spaces.
    const std::optional<BookOverview> overview = BookOverview::fromJson(json(R"({"lead_md": "머리",
        "chapters": [{"chapter_no": 1.5, "heading": " 1장 ", "md": " 핵심 "}, {"heading": "빈"}, {"md": " \u3000 "}],
        "self_check": [{"q": "  ", "a": "x"}, {"q": "왜?", "a": 3}, {"chapter_no": 2, "q": " 무엇? ", "a": " 답 "}]})"),
        at("2026-03-01T09:00:00Z"));
    ASSERT_TRUE(overview);
    ASSERT_EQ(overview->parts.size(), 2);
    EXPECT_EQ(overview->parts[0], (BookOverviewPart { 1, QStringLiteral("1장"), QStringLiteral(" 핵심 ") }));
    EXPECT_EQ(overview->keyPointParts().size(), 1) << "a part of white space only is no key point";
    ASSERT_EQ(overview->selfCheck.size(), 1);
    EXPECT_EQ(overview->selfCheck[0], (BookSelfCheckItem { 2, QStringLiteral("무엇?"), QStringLiteral("답") }));
    EXPECT_EQ(overview->chaptersStamp, at("2026-03-01T09:00:00Z"));
}

TEST(BookAddressesTest, PagesAndFigureUrlsReadWithTheirExpiry)
{
    const time::Instant now = at("2026-03-01T09:00:00Z");
    // An empty address reads as none without costing the page, but a page number given as text
    // refuses it.
    const std::optional<BookPage> page
        = BookPage::fromJson(json(R"({"page_no": 3.2, "small_url": "", "large_url": "https://x/l"})"), now);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageNo, 3);
    EXPECT_FALSE(page->smallUrl);
    EXPECT_EQ(page->largeUrl, QStringLiteral("https://x/l"));
    EXPECT_FALSE(BookPage::fromJson(json(R"({"page_no": "3"})"), now));

    // The lifetime is text here, so it is not used and 3600 seconds apply instead. The figure
    // whose address is a number is left out.
    const std::optional<BookFigureUrls> urls
        = BookFigureUrls::fromJson(json(R"({"figures": {"f1": "https://x/1", "f2": 7}, "expires_in": "600"})"), now);
    ASSERT_TRUE(urls);
    EXPECT_EQ(urls->urls, (QMap<QString, QString> { { QStringLiteral("f1"), QStringLiteral("https://x/1") } }));
    EXPECT_EQ(urls->expiresAt, now + std::chrono::seconds(3600));
    // Addresses count as expired 120 seconds early: with an expiry at 3600 seconds, 3479 is still
    // good and 3480 is not.
    EXPECT_FALSE(urls->expiredAt(now + std::chrono::seconds(3479)));
    EXPECT_TRUE(urls->expiredAt(now + std::chrono::seconds(3480)));
    EXPECT_FALSE(BookFigureUrls::fromJson(json(R"({"figures": []})"), now));
}

// A manifest, a body and an overview holding every field the readers accept.
TEST(BookStoredFormsTest, WriteThenReadGivesEqualValues)
{
    BookPageTable table;
    table.pageCount = 3;
    table.labelSource = QStringLiteral("ocr");
    table.labels = { QStringLiteral("i"), std::nullopt, QStringLiteral("1") };
    table.unreadable = { 3, 2 };
    BookChapter chapter;
    chapter.chapterNo = 2;
    chapter.title = QStringLiteral("둘째");
    chapter.firstPage = 2;
    chapter.lastPage = 3;
    chapter.status = QStringLiteral("failed");
    chapter.canRetry = true;
    // The last digits are finer than a millisecond, so the comparison fails if the stored form
    // rounds the time.
    chapter.updatedAt = time::Instant::fromMicros(1'772'355'600'123'456);
    chapter.gist = QStringLiteral("요약");
    chapter.sections = { { QStringLiteral("절"), 2, std::nullopt } };
    // Leaves its optional fields at their defaults, so the round trip also covers a chapter with
    // nothing to write for them.
    BookChapter plain;
    plain.chapterNo = 1;
    plain.status = QStringLiteral("done");
    BookManifest manifest;
    manifest.version = QStringLiteral("v3");
    manifest.pages = table;
    manifest.chapters = { plain, chapter };
    manifest.listStamp = at("2026-03-01T09:00:00Z");
    // The list stamp goes to the decoder as an argument, so the same one must be given for the
    // manifests to compare equal.
    EXPECT_EQ(BookManifest::decode(manifest.encode(), manifest.listStamp), manifest);
    BookManifest bare;
    EXPECT_EQ(BookManifest::decode(bare.encode(), std::nullopt), bare);

    // Section 0 and no section must stay distinct after storing, and an empty text block must come
    // back as a block rather than vanish.
    const QList<BookChapterBlock> blocks { BookChapterBlock::text(QStringLiteral("## 개요"), std::nullopt),
        BookChapterBlock::text(QString(), 0), BookChapterBlock::figureBlock(QStringLiteral("f7"), 1) };
    EXPECT_EQ(BookChapterBody::decodeBlocks(BookChapterBody::encodeBlocks(blocks)), blocks);
    const QList<BookFigure> figures { { QStringLiteral("f7"), 4, 0.1, 0.2, 0.9, 0.6,
                                          BookFigureCrop { "a1", 800, 400 } },
        { QStringLiteral("f8"), 5, 0, 0, 1, 1, std::nullopt } };
    EXPECT_EQ(BookChapterBody::decodeFigures(BookChapterBody::encodeFigures(figures)), figures);

    // A part without a chapter number, heading or text must survive too, and the padding around
    // the first text must not be trimmed on the way.
    const QList<BookOverviewPart> parts { { 1, QStringLiteral("1장"), QStringLiteral(" 핵심 ") },
        { std::nullopt, QString(), QString() } };
    EXPECT_EQ(BookOverview::decodeParts(BookOverview::encodeParts(parts)), parts);
    const QList<BookSelfCheckItem> items { { std::nullopt, QStringLiteral("왜?"), QString() } };
    EXPECT_EQ(BookOverview::decodeSelfCheck(BookOverview::encodeSelfCheck(items)), items);
}

TEST(BookStoredFormsTest, DecodersAnswerEmptyOrAbsentForTextsTheyCannotRead)
{
    EXPECT_FALSE(BookManifest::decode(QString(), std::nullopt));
    EXPECT_FALSE(BookManifest::decode(QStringLiteral("{not json"), std::nullopt));
    // Valid JSON that is not an object gives a default manifest, unlike the broken or empty text
    // above, which gives none. Callers cannot take a present manifest as proof that one was
    // stored.
    const std::optional<BookManifest> fromArray = BookManifest::decode(QStringLiteral("[]"), std::nullopt);
    ASSERT_TRUE(fromArray);
    EXPECT_EQ(*fromArray, BookManifest());
    // Covers empty text, broken JSON and valid JSON that is no list. The list decoders answer all
    // of them with an empty list, so their callers cannot tell unreadable text from a stored empty
    // list.
    for (const char *text : { "", "{oops", "{}", "3" }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(BookChapterBody::decodeBlocks(QString::fromLatin1(text)).isEmpty());
        EXPECT_TRUE(BookChapterBody::decodeFigures(QString::fromLatin1(text)).isEmpty());
        EXPECT_TRUE(BookOverview::decodeParts(QString::fromLatin1(text)).isEmpty());
        EXPECT_TRUE(BookOverview::decodeSelfCheck(QString::fromLatin1(text)).isEmpty());
    }
    EXPECT_TRUE(BookChapterBody::decodeFigures(std::nullopt).isEmpty());
    // Stored blocks follow the same leniency: the entry with neither text nor figure is dropped
    // and its neighbour is kept.
    EXPECT_EQ(BookChapterBody::decodeBlocks(QStringLiteral(R"([{"md":"a"},{"x":1}])")).size(), 1);
}

} // namespace
} // namespace tavoni
