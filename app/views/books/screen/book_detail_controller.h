#pragma once

#include "app/models/lecture.h"
#include "app/views/detail/layout/detail_layout.h"
#include "platform/state/subscription.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

Q_MOC_INCLUDE("app/providers/book/book_nav_notifier.h")
Q_MOC_INCLUDE("app/providers/book/book_view_provider.h")
Q_MOC_INCLUDE("app/providers/tab_top/tab_top_notifier.h")
Q_MOC_INCLUDE("app/widgets/markdown/book_page_links.h")

namespace tavoni {

namespace router {
class RoutePage;
}
namespace state {
class Container;
}
class BookEntryNotifier;
class BookNavNotifier;
class BookPageLinks;
class BookPagesNotifier;
class BookViewNotifier;
class DetailPaneNotifier;
class FrameScheduler;
class TabTopNotifier;

/// A book screen's state: the layout decision (sticky between the phone and wide shapes), the chat pane opened
/// once after the frame whenever the chat is chosen while it is folded, the back key closing an open chapter
/// first, Ctrl+\ folding the pane, the past chats drawer, and the start step that acts on the conversation or page
/// the screen was opened with.
class BookDetailController : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY inputsChanged)
    /// A conversation of the book to show at the start; empty for none.
    Q_PROPERTY(QString chat MEMBER m_chat NOTIFY inputsChanged)
    /// A PDF page to show at the start; null for none.
    Q_PROPERTY(QVariant page MEMBER m_page NOTIFY inputsChanged)
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY layoutChanged)
    Q_PROPERTY(tavoni::DetailLayout layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(int shape READ shapeValue NOTIFY layoutChanged)
    Q_PROPERTY(bool paneOpen READ paneOpen NOTIFY layoutChanged)
    /// A chapter is open: the back key closes it instead of leaving.
    Q_PROPERTY(bool blocksPop READ blocksPop NOTIFY blocksPopChanged)
    Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY historyChanged)
    /// The past chats drawer was opened once: its panel is built from then on.
    Q_PROPERTY(bool historyBuilt READ historyBuilt NOTIFY historyChanged)
    /// The run's notifiers the bars and the pager act on; null outside a run.
    Q_PROPERTY(tavoni::BookNavNotifier *nav READ nav NOTIFY inputsChanged)
    Q_PROPERTY(tavoni::BookViewNotifier *view READ view NOTIFY inputsChanged)
    Q_PROPERTY(tavoni::TabTopNotifier *tabTop READ tabTop NOTIFY inputsChanged)
    /// The chat's page links: a tapped page shows the source pages, returning to the chat.
    Q_PROPERTY(tavoni::BookPageLinks *pageLinks READ pageLinks CONSTANT)
    /// How far the book's lookup got while the screen is shown.
    Q_PROPERTY(bool entryLoading READ entryLoading NOTIFY entryChanged)
    Q_PROPERTY(bool entryUnreachable READ entryUnreachable NOTIFY entryChanged)
    Q_PROPERTY(bool entryPresent READ entryPresent NOTIFY entryChanged)
    Q_PROPERTY(QString title READ title NOTIFY entryChanged)
    /// The creation date and the page count.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY entryChanged)
    Q_PROPERTY(QVariant folderId READ folderId NOTIFY entryChanged)

public:
    explicit BookDetailController(QQuickItem *parent = nullptr);
    ~BookDetailController() override;

    QString bookId() const { return m_bookId; }
    void setBookId(const QString &bookId);
    double viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(double width);
    DetailLayout layout() const { return m_layout; }
    int shapeValue() const { return int(m_layout.shape); }
    bool paneOpen() const;
    bool blocksPop() const { return m_blocksPop; }
    bool historyOpen() const { return m_historyOpen; }
    bool historyBuilt() const { return m_historyBuilt; }
    BookNavNotifier *nav() const;
    BookViewNotifier *view() const { return m_view.get(); }
    TabTopNotifier *tabTop() const;
    BookPageLinks *pageLinks() const { return m_links; }
    bool entryLoading() const;
    bool entryUnreachable() const;
    bool entryPresent() const;
    QString title() const;
    QString subtitle() const;
    QVariant folderId() const;

    /// The back key was refused while a chapter was open.
    Q_INVOKABLE void popBlocked();
    /// Ctrl+\: folds an open pane, opens a folded one; only in a wide shape, in front; false when left to others.
    Q_INVOKABLE bool paneShortcut();
    /// Folding leaves the chat for the reading tab first.
    Q_INVOKABLE void setPaneCollapsed(bool collapsed);
    /// The past chats button; each opening fetches the book's chat list again.
    Q_INVOKABLE void toggleHistory();
    Q_INVOKABLE void closeHistory();
    /// Looks the book up again after its lookup failed.
    Q_INVOKABLE void retryEntry();

    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void layoutChanged();
    void blocksPopChanged();
    void historyChanged();
    void entryChanged();

private:
    void start();
    void decideLayout();
    void followView();
    void openPaneIfStudying();
    void takeStart();
    void afterFrame(std::function<void()> action);
    void followPages();
    void openPageFromChat(int page);
    std::optional<Lecture> lecture() const;

    QString m_bookId;
    QString m_chat;
    QVariant m_page;
    double m_viewportWidth = 0;
    QPointer<state::Container> m_run;
    // A service of the run, which outlives the screen.
    FrameScheduler *m_frames = nullptr;
    QPointer<BookNavNotifier> m_nav;
    state::Listener<BookViewNotifier> m_view;
    state::Listener<DetailPaneNotifier> m_pane;
    state::Listener<BookEntryNotifier> m_entry;
    state::Listener<BookPagesNotifier> m_pages;
    QPointer<TabTopNotifier> m_tabTop;
    BookPageLinks *m_links = nullptr;
    std::optional<DetailShape> m_shape;
    DetailLayout m_layout;
    bool m_blocksPop = false;
    bool m_paneOpenScheduled = false;
    bool m_historyOpen = false;
    bool m_historyBuilt = false;
};

} // namespace tavoni
