#pragma once

#include "app/models/book/book_manifest.h"
#include "app/models/book/book_overview.h"
#include "app/models/book/book_page.h"
#include "platform/async/cancel_token.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

class ApiService;

/// The backend as the books subsystem asks it: the book endpoints, their answers read into book values. Failures
/// reach the caller as the backend client raised them.
class BookRemote
{
public:
    virtual ~BookRemote() = default;

    virtual QCoro::Task<BookManifest> chapters(QString bookId) = 0;
    /// None when the chapter has no notes on the server.
    virtual QCoro::Task<std::optional<BookChapterBody>> chapter(QString bookId, int chapterNo) = 0;
    /// None when the server has no overview (404) or the answer holds none.
    virtual QCoro::Task<std::optional<BookOverview>> overview(QString bookId) = 0;
    virtual QCoro::Task<QList<BookPage>> pages(QString bookId, int first, int last, async::CancelToken cancel) = 0;
    virtual QCoro::Task<BookFigureUrls> figureUrls(QString bookId, int chapterNo, async::CancelToken cancel) = 0;
    /// The chapter's new status.
    virtual QCoro::Task<QString> retryChapter(QString bookId, int chapterNo) = 0;
    /// Minutes until a new book of `pageCount` pages would be ready; none when the server gives no estimate.
    virtual QCoro::Task<std::optional<int>> finishMinutes(int pageCount) = 0;
};

/// The book endpoints of the run's endpoint layer.
class ApiBookRemote final : public BookRemote
{
public:
    /// `api` must outlive this object.
    explicit ApiBookRemote(ApiService &api);

    QCoro::Task<BookManifest> chapters(QString bookId) override;
    QCoro::Task<std::optional<BookChapterBody>> chapter(QString bookId, int chapterNo) override;
    QCoro::Task<std::optional<BookOverview>> overview(QString bookId) override;
    QCoro::Task<QList<BookPage>> pages(QString bookId, int first, int last, async::CancelToken cancel) override;
    QCoro::Task<BookFigureUrls> figureUrls(QString bookId, int chapterNo, async::CancelToken cancel) override;
    QCoro::Task<QString> retryChapter(QString bookId, int chapterNo) override;
    QCoro::Task<std::optional<int>> finishMinutes(int pageCount) override;

private:
    ApiService &m_api;
};

} // namespace tavoni
