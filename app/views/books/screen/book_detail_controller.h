#pragma once

#include "app/views/detail/layout/detail_layout.h"
#include "platform/state/subscription.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavoni {

namespace router {
class RoutePage;
}
namespace state {
class Container;
}
class BookNavNotifier;
class BookViewNotifier;
class DetailPaneNotifier;
class FrameScheduler;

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

    /// The back key was refused while a chapter was open.
    Q_INVOKABLE void popBlocked();
    /// Ctrl+\: folds an open pane, opens a folded one; only in a wide shape, in front; false when left to others.
    Q_INVOKABLE bool paneShortcut();
    /// Folding leaves the chat for the reading tab first.
    Q_INVOKABLE void setPaneCollapsed(bool collapsed);
    /// The past chats button; each opening fetches the book's chat list again.
    Q_INVOKABLE void toggleHistory();
    Q_INVOKABLE void closeHistory();

    void componentComplete() override;

Q_SIGNALS:
    void inputsChanged();
    void layoutChanged();
    void blocksPopChanged();
    void historyChanged();

private:
    void start();
    void decideLayout();
    void followView();
    void openPaneIfStudying();
    void takeStart();
    void afterFrame(std::function<void()> action);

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
    std::optional<DetailShape> m_shape;
    DetailLayout m_layout;
    bool m_blocksPop = false;
    bool m_paneOpenScheduled = false;
    bool m_historyOpen = false;
    bool m_historyBuilt = false;
};

} // namespace tavoni
