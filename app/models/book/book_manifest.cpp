/*
 * Reads a book's contents from the server's answer or from stored text and writes them back in the
 * same form. A manifest is put together from parts that fail separately: a page table is taken
 * whole or not at all, while chapters and sections are dropped one by one. Chapter notes travel
 * apart from the manifest text and are joined to a chapter afterwards with withBody(). Since
 * encode() leaves out the list stamp and the device flag, decode() takes the stamp from its caller
 * and the flag starts out false.
 */
#include "app/models/book/book_manifest.h"

#include "app/models/book/book_json_reading.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>

namespace tavoni {

namespace {

// A longer text is no printed page label but something the server misread.
constexpr qsizetype maxLabelLength = 32;

std::optional<QString> labelOf(const QJsonValue &item)
{
    if (!item.isString())
        return std::nullopt;
    const QString label = item.toString();
    const QString trimmed = label.trimmed();
    // The length is that of the untrimmed text: a label of 30 characters with three spaces around
    // it counts 33 and is refused, though the trimmed label would fit.
    if (trimmed.isEmpty() || label.size() > maxLabelLength)
        return std::nullopt;
    return trimmed;
}

std::optional<int> pageAtLeastOne(const QJsonValue &value)
{
    // Compared before the cut, so 0.9 is none and 1.9 becomes page 1.
    if (!value.isDouble() || value.toDouble() < 1)
        return std::nullopt;
    return book_json::truncated(value.toDouble());
}

} // namespace

std::optional<BookPageTable> bookPageTableFromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const QJsonValue count = object.value(QStringLiteral("page_count"));
    const QJsonValue labels = object.value(QStringLiteral("labels"));
    const QString source = object.value(QStringLiteral("label_source")).toString();
    if (!json.isObject() || !count.isDouble() || !labels.isArray())
        return std::nullopt;
    const int pageCount = book_json::truncated(count.toDouble());
    // Labels belong to pages by position, so a list of another length would put labels on the
    // wrong pages; the whole table is refused then. A count of 0 with an empty list passes.
    if (labels.toArray().size() != pageCount)
        return std::nullopt;
    if (source != QLatin1String("pdf") && source != QLatin1String("ocr") && source != QLatin1String("index"))
        return std::nullopt;
    BookPageTable table;
    table.pageCount = pageCount;
    table.labelSource = source;
    // A label that doesn't read is appended as none rather than skipped, which keeps the later
    // labels at their own pages.
    for (const QJsonValue &item : labels.toArray())
        table.labels.append(labelOf(item));
    // A missing "unreadable" list counts as empty, and entries that are no numbers are skipped.
    // Page numbers are not compared with pageCount.
    for (const QJsonValue &page : object.value(QStringLiteral("unreadable")).toArray()) {
        if (page.isDouble())
            table.unreadable.insert(book_json::truncated(page.toDouble()));
    }
    return table;
}

QJsonObject bookPageTableToJson(const BookPageTable &table)
{
    QJsonArray labels;
    for (const std::optional<QString> &label : table.labels)
        labels.append(label ? QJsonValue(*label) : QJsonValue(QJsonValue::Null));
    QJsonArray unreadable;
    // The bounds span the whole of int because reading keeps page numbers outside the book as
    // well.
    for (const int page : table.unreadableIn(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        unreadable.append(page);
    // A null source is not one of the three names that bookPageTableFromJson accepts, so a table
    // written with one reads back as none.
    return { { QStringLiteral("page_count"), table.pageCount },
        { QStringLiteral("label_source"), table.isKnown() ? QJsonValue(table.labelSource) : QJsonValue::Null },
        { QStringLiteral("labels"), labels }, { QStringLiteral("unreadable"), unreadable } };
}

// Only the title is required. A page that is missing or below 1 becomes none on its own, and the
// two pages are not compared with each other.
std::optional<BookSection> BookSection::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const QJsonValue title = object.value(QStringLiteral("title"));
    if (!json.isObject() || !title.isString() || title.toString().trimmed().isEmpty())
        return std::nullopt;
    return BookSection { title.toString().trimmed(), pageAtLeastOne(object.value(QStringLiteral("first_page"))),
        pageAtLeastOne(object.value(QStringLiteral("last_page"))) };
}

QJsonObject BookSection::toJson() const
{
    return { { QStringLiteral("title"), title }, { QStringLiteral("first_page"), book_json::intOrNull(firstPage) },
        { QStringLiteral("last_page"), book_json::intOrNull(lastPage) } };
}

bool BookChapter::isRetrying() const
{
    return status == QLatin1String("retry_queued") || status == QLatin1String("retrying");
}

// The three note fields are replaced together, so a chapter that had notes loses them all when
// `body` is none, and figures or a time from an older body can't stay beside new blocks.
BookChapter BookChapter::withBody(const std::optional<BookChapterBody> &body) const
{
    BookChapter joined = *this;
    joined.blocks = body ? std::optional(body->blocks) : std::nullopt;
    joined.figures = body ? body->figures : QList<BookFigure>();
    joined.bodyUpdatedAt = body ? body->updatedAt : std::nullopt;
    return joined;
}

std::optional<BookChapterBody> BookChapter::body() const
{
    // Blocks alone decide whether there is a body: an empty list gives one without blocks, and
    // figures don't count when the list is absent.
    if (!blocks)
        return std::nullopt;
    return BookChapterBody { *blocks, figures, bodyUpdatedAt };
}

// The numbers are cut toward zero but not checked for range or order, unlike the pages of a
// section. A missing title becomes empty text and doesn't fail the chapter.
std::optional<BookChapter> BookChapter::fromListJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const std::optional<int> number = book_json::truncatedNumber(object.value(QStringLiteral("chapter_no")));
    const std::optional<int> first = book_json::truncatedNumber(object.value(QStringLiteral("first_page")));
    const std::optional<int> last = book_json::truncatedNumber(object.value(QStringLiteral("last_page")));
    const QJsonValue status = object.value(QStringLiteral("status"));
    if (!number || !first || !last || !status.isString())
        return std::nullopt;
    BookChapter chapter;
    chapter.chapterNo = *number;
    chapter.title = object.value(QStringLiteral("title")).toString();
    chapter.firstPage = *first;
    chapter.lastPage = *last;
    chapter.status = status.toString();
    // Only a JSON true counts; a missing key, 1 or the text "true" reads as false.
    chapter.canRetry = object.value(QStringLiteral("can_retry")) == QJsonValue(true);
    chapter.updatedAt = book_json::readTime(object.value(QStringLiteral("updated_at")));
    const QString gist = object.value(QStringLiteral("gist")).toString().trimmed();
    if (!gist.isEmpty())
        chapter.gist = gist;
    chapter.sections
        = book_json::readList<BookSection>(object.value(QStringLiteral("sections")), &BookSection::fromJson);
    return chapter;
}

QJsonObject BookChapter::toListJson() const
{
    QJsonArray sectionList;
    for (const BookSection &section : sections)
        sectionList.append(section.toJson());
    return { { QStringLiteral("chapter_no"), chapterNo }, { QStringLiteral("title"), title },
        { QStringLiteral("first_page"), firstPage }, { QStringLiteral("last_page"), lastPage },
        { QStringLiteral("status"), status }, { QStringLiteral("can_retry"), canRetry },
        { QStringLiteral("updated_at"), book_json::timeValue(updatedAt) },
        { QStringLiteral("gist"), gist ? QJsonValue(*gist) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("sections"), sectionList } };
}

std::optional<time::Instant> BookManifest::chaptersStamp() const
{
    std::optional<time::Instant> latest;
    for (const BookChapter &chapter : chapters) {
        // Chapters without a time are passed over, so a single dated chapter is enough for a
        // stamp.
        if (chapter.updatedAt && (!latest || *chapter.updatedAt > *latest))
            latest = chapter.updatedAt;
    }
    return latest;
}

// The search runs to the end because numbers may repeat and the later chapter wins. The pointer
// leads into this manifest's own list: it must not outlive the manifest or a change to `chapters`.
const BookChapter *BookManifest::chapter(int chapterNo) const
{
    const BookChapter *found = nullptr;
    for (const BookChapter &chapter : chapters) {
        if (chapter.chapterNo == chapterNo)
            found = &chapter;
    }
    return found;
}

// An absent argument keeps the present value, whereas an empty list is a value and clears the
// chapters. Version, pages and list stamp are always carried over.
BookManifest BookManifest::copyWith(
    std::optional<QList<BookChapter>> newChapters, std::optional<bool> newFromDevice) const
{
    BookManifest copy = *this;
    if (newChapters)
        copy.chapters = std::move(*newChapters);
    if (newFromDevice)
        copy.fromDevice = *newFromDevice;
    return copy;
}

// A value that is no object gives a manifest without version, pages or chapters. A page table that
// is refused leaves the chapters untouched, so they can be used without printed labels.
BookManifest BookManifest::fromJson(const QJsonValue &json, std::optional<time::Instant> listStamp)
{
    const QJsonObject object = json.toObject();
    BookManifest manifest;
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (version.isString())
        manifest.version = version.toString();
    manifest.pages = bookPageTableFromJson(object.value(QStringLiteral("pages")));
    manifest.chapters
        = book_json::readList<BookChapter>(object.value(QStringLiteral("chapters")), &BookChapter::fromListJson);
    manifest.listStamp = listStamp;
    return manifest;
}

QJsonObject BookManifest::toJson() const
{
    QJsonArray chapterList;
    for (const BookChapter &chapter : chapters)
        chapterList.append(chapter.toListJson());
    return { { QStringLiteral("version"), version ? QJsonValue(*version) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("pages"), pages ? QJsonValue(bookPageTableToJson(*pages)) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("chapters"), chapterList } };
}

QString BookManifest::encode() const
{
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

std::optional<BookManifest> BookManifest::decode(const QString &text, std::optional<time::Instant> listStamp)
{
    const std::optional<QJsonValue> value = book_json::decode(text);
    // None means only that the text held no JSON value. Valid JSON of another shape, such as "3",
    // goes on to fromJson and comes back as an empty manifest.
    if (!value)
        return std::nullopt;
    return fromJson(*value, listStamp);
}

} // namespace tavoni
