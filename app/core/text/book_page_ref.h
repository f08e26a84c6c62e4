#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tavoni {

/// The printed page labels of a book's PDF, as far as the server could read them.
struct BookPageTable
{
    int pageCount = 0;
    /// The label printed on each PDF page (index = page - 1); none where the page carries none.
    QList<std::optional<QString>> labels;
    /// Where the labels came from ("pdf", "ocr" or "index"); empty while they are unknown.
    QString labelSource;
    /// PDF pages the server could not read.
    QSet<int> unreadable;

    /// Only a known table may turn printed labels into page links.
    bool isKnown() const { return !labelSource.isEmpty(); }
    /// The label of PDF page `page`; none outside the labelled pages.
    std::optional<QString> labelOf(int page) const;
    bool isUnreadable(int page) const { return unreadable.contains(page); }
    /// The unreadable pages from `first` to `last`, both included, ascending.
    QList<int> unreadableIn(int first, int last) const;

    /// A table of `pageCount` pages (never below 0) without labels or unreadable pages, for a book whose labels
    /// the server did not give.
    static BookPageTable unknown(int pageCount);

    bool operator==(const BookPageTable &) const = default;
};

/// One page mention ("p." and a page number) found in a text.
struct BookPageMention
{
    /// The characters of the mention in the text, end exclusive.
    qsizetype start = 0;
    qsizetype end = 0;
    /// The PDF pages written in it, in text order; a range holds its first and last page.
    QList<int> pages;
    bool isRange = false;

    bool operator==(const BookPageMention &) const = default;
};

/// The short page texts of the book screens and the page mentions of generated text.
class BookPageRef
{
public:
    /// "p." and the trimmed label; none for a label that is absent or blank.
    static std::optional<QString> display(const std::optional<QString> &label);
    /// "p.first~last" when both labels hold something; otherwise `display` of the first.
    static std::optional<QString> displayRange(const std::optional<QString> &first, const std::optional<QString> &last);
    /// "(p.label~)", the head of a chapter that starts on that page; none when the label does not display.
    static std::optional<QString> chapterHead(const std::optional<QString> &label);
    /// "(p.first~last)" or "(p.first)"; none when the first label does not display.
    static std::optional<QString> sectionHead(const std::optional<QString> &first, const std::optional<QString> &last);
    /// "index/count", after "p.label · " when the label displays.
    static QString barLabel(int index, int count, const std::optional<QString> &label);

    /// What the user typed into a page box, compared as labels are: trimmed, a leading "p", "p." or "P." dropped
    /// once, trimmed again and in lower case.
    static QString normalizeTyped(const QString &text);
    /// "p." and the normalised text.
    static QString typedLabel(const QString &text);
    /// The PDF page the typed text names: the first page whose printed label matches, else the page of that
    /// number; none when neither exists. A printed label wins over a page number that looks the same.
    static std::optional<int> resolveTyped(const QString &text, const BookPageTable &table);

    /// The mentions of `text` in order. A mention that already is the text of a Markdown link is left out; one in
    /// square brackets without a link after them is taken with its brackets.
    static QList<BookPageMention> parseRefs(const QString &text);
};

/// The in-app link to a page of the open book: "tavoni-book://page/" and the PDF page number.
namespace book_page_links {

QString linkTo(int page);
/// The PDF page of a page link; none for any other link or a page that does not read as a number.
std::optional<int> pageOf(const QString &link);

} // namespace book_page_links

} // namespace tavoni
