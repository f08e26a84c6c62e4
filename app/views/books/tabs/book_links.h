#pragma once

#include "app/core/text/book_page_ref.h"

#include <QObject>

#include <functional>

namespace tavoni {

class BookPageLinks;

/// The page links a book's Markdown gets: the book's page table and `open`, which shows a PDF page; owned by
/// `parent`.
BookPageLinks *bookLinksOf(const BookPageTable &table, std::function<void(int page)> open, QObject *parent);

} // namespace tavoni
