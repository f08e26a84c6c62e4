#pragma once

#include "app/core/text/book_page_ref.h"
#include "app/models/book/book_chapter_body.h"

#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// The page table of a manifest answer: none unless it has a number of pages, a label for each of them and a
/// source the server names ("pdf", "ocr", "index"). A label longer than 32 characters reads as none.
std::optional<BookPageTable> bookPageTableFromJson(const QJsonValue &json);
QJsonObject bookPageTableToJson(const BookPageTable &table);

/// A titled part of a chapter.
struct BookSection
{
    /// Trimmed, never empty.
    QString title;
    /// Each at least 1 when present.
    std::optional<int> firstPage;
    std::optional<int> lastPage;

    static std::optional<BookSection> fromJson(const QJsonValue &json);
    QJsonObject toJson() const;

    bool operator==(const BookSection &) const = default;
};

/// One chapter of a book's contents, optionally joined with its notes.
struct BookChapter
{
    int chapterNo = 0;
    QString title;
    int firstPage = 0;
    int lastPage = 0;
    /// "done", "failed", "retry_queued", "retrying"; anything else is still being processed.
    QString status;
    /// The server offers to make the notes of a failed chapter again.
    bool canRetry = false;
    std::optional<time::Instant> updatedAt;
    /// A one-line summary, trimmed; none when blank.
    std::optional<QString> gist;
    QList<BookSection> sections;
    /// The notes; none while no body is known.
    std::optional<QList<BookChapterBlock>> blocks;
    QList<BookFigure> figures;
    std::optional<time::Instant> bodyUpdatedAt;

    bool isDone() const { return status == QLatin1String("done"); }
    bool isRetrying() const;

    /// This chapter with the notes of `body`, or without notes for none.
    BookChapter withBody(const std::optional<BookChapterBody> &body) const;
    /// The notes as a body; none while no body is known.
    std::optional<BookChapterBody> body() const;

    /// None unless the chapter has its number, page range and status.
    static std::optional<BookChapter> fromListJson(const QJsonValue &json);
    /// The list form; the notes are stored apart.
    QJsonObject toListJson() const;

    bool operator==(const BookChapter &) const = default;
};

/// A book's table of contents: its chapters and printed page labels.
struct BookManifest
{
    /// The server's version text of the manifest.
    std::optional<QString> version;
    std::optional<BookPageTable> pages;
    QList<BookChapter> chapters;
    /// The lecture list's chapter stamp the manifest was fetched for; kept beside the stored form, not in it.
    std::optional<time::Instant> listStamp;
    /// A cached copy served because the fetch failed; never stored.
    bool fromDevice = false;

    bool hasManyChapters() const { return chapters.size() >= 2; }
    /// The latest update among the chapters; none when no chapter has one.
    std::optional<time::Instant> chaptersStamp() const;
    /// The last chapter numbered `chapterNo`, if any.
    const BookChapter *chapter(int chapterNo) const;

    BookManifest copyWith(std::optional<QList<BookChapter>> chapters, std::optional<bool> fromDevice = {}) const;

    /// Never fails: what does not read is left out or empty.
    static BookManifest fromJson(const QJsonValue &json, std::optional<time::Instant> listStamp);
    QJsonObject toJson() const;
    QString encode() const;
    /// None for empty text and text that is no JSON.
    static std::optional<BookManifest> decode(const QString &text, std::optional<time::Instant> listStamp);

    bool operator==(const BookManifest &) const = default;
};

} // namespace tavoni
