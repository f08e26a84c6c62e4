#pragma once

#include "app/views/detail/tabs/reading_tab_controller.h"
#include "platform/state/subscription.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class BookNavNotifier;
class BookPageCountNotifier;
class BookPagesNotifier;
class BookViewNotifier;

/// The page side of a book's source pages: which page is current and what the badge says of it, the page jumps
/// other tabs ask for (each nonce taken once), the page the reader types, and the next pages' images fetched ahead
/// whenever the current page changes. The view scrolls; this decides where to. `lectureId` is the book's id; the
/// view hands in its item as `tab`.
class SourceViewController : public tavoni::ReadingTabController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    /// 1-based.
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    /// The badge's text: the printed label when the page has one, the page and the count.
    Q_PROPERTY(QString pageLabel READ pageLabel NOTIFY pageChanged)
    /// Where the view opens: the page of the jump pending when it was made, else 1.
    Q_PROPERTY(int initialPage READ initialPage NOTIFY initialPageChanged)

public:
    explicit SourceViewController(QObject *parent = nullptr);
    ~SourceViewController() override;

    int pageCount() const;
    int page() const { return m_page; }
    QString pageLabel() const;
    int initialPage() const { return m_initialPage; }

    /// Scrolling made `page` the most visible one.
    Q_INVOKABLE void followScroll(int page);
    /// Makes `page` current and asks the view to jump there.
    Q_INVOKABLE void scrollToPage(int page);
    /// The badge's typed text, a printed label or a PDF page number: jumps there, or says why not.
    Q_INVOKABLE void jumpTyped(const QString &text);

Q_SIGNALS:
    void pageCountChanged();
    void pageChanged();
    void initialPageChanged();
    /// The view jumps, without animation, to show `page` at its top.
    void scrollRequested(int page);

private:
    void attach(state::Container &run) override;
    void listenLecture() override;
    void connectAll() override;
    void lectureReplaced() override;

    void takeInitialJump();
    void takePageJump();
    void consumeAfterFrame(int nonce);
    void setPage(int page);
    void prefetchAhead(int page);
    QCoro::Task<void> goTyped(QString text);

    QPointer<BookNavNotifier> m_nav;
    state::Listener<BookViewNotifier> m_view;
    state::Listener<BookPagesNotifier> m_pages;
    state::Listener<BookPageCountNotifier> m_count;
    int m_page = 1;
    int m_initialPage = 1;
    bool m_initialTaken = false;
    std::optional<int> m_lastJumpNonce;
};

} // namespace tavoni
