#pragma once

#include "app/views/books/images/book_image_state.h"
#include "platform/state/subscription.h"

#include <QPointer>
#include <QUrl>

Q_MOC_INCLUDE("app/views/books/images/aspect_store.h")

namespace tavoni {

class AspectStore;
class BookPagesNotifier;

/// The state of one page tile: the aspect it lays out at, whether the page could not be read, and its images'
/// addresses. An aspect an image reports is stored at once; the tile takes it, and `aspectStored` is emitted, after
/// the frame.
class BookPageTileState : public tavoni::BookImageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int pageNo READ pageNo WRITE setPageNo NOTIFY pageNoChanged)
    Q_PROPERTY(tavoni::AspectStore *aspects READ aspects WRITE setAspects NOTIFY aspectsChanged)
    /// Width ÷ height the tile lays out at.
    Q_PROPERTY(double aspect READ aspect NOTIFY aspectChanged)
    Q_PROPERTY(bool unreadable READ unreadable NOTIFY unreadableChanged)
    /// The logical widths the small and the large image decode for.
    Q_PROPERTY(double smallWidth READ smallWidth WRITE setSmallWidth NOTIFY sourcesChanged)
    Q_PROPERTY(double largeWidth READ largeWidth WRITE setLargeWidth NOTIFY sourcesChanged)
    Q_PROPERTY(QUrl smallSource READ smallSource NOTIFY sourcesChanged)
    Q_PROPERTY(QUrl largeSource READ largeSource NOTIFY sourcesChanged)

public:
    explicit BookPageTileState(QQuickItem *parent = nullptr);
    ~BookPageTileState() override;

    int pageNo() const { return m_pageNo; }
    void setPageNo(int pageNo);
    AspectStore *aspects() const { return m_aspects; }
    void setAspects(AspectStore *aspects);
    double aspect() const { return m_aspect; }
    bool unreadable() const { return m_unreadable; }

    double smallWidth() const { return m_smallWidth; }
    void setSmallWidth(double width);
    double largeWidth() const { return m_largeWidth; }
    void setLargeWidth(double width);
    QUrl smallSource() const { return sourceOf(QStringLiteral("s"), m_smallWidth); }
    QUrl largeSource() const { return sourceOf(QStringLiteral("l"), m_largeWidth); }

    /// An image of the page decoded at `aspect` (width ÷ height).
    Q_INVOKABLE void reportAspect(double aspect);
    /// The retry of the error box: the page's addresses are asked for again and both images load anew.
    Q_INVOKABLE void retryImage();

Q_SIGNALS:
    void pageNoChanged();
    void aspectsChanged();
    void aspectChanged();
    void unreadableChanged();
    void sourcesChanged();
    /// A new aspect was stored for the page and the tile laid out with it.
    void aspectStored();

protected:
    void componentComplete() override;
    void bookReplaced() override;

private:
    QUrl sourceOf(const QString &kind, double width) const;
    void listenPages();
    void takeAspect();
    void updateUnreadable();

    int m_pageNo = 0;
    QPointer<AspectStore> m_aspects;
    double m_aspect;
    bool m_unreadable = false;
    double m_smallWidth = 0;
    double m_largeWidth = 0;
    state::Listener<BookPagesNotifier> m_pages;
    QMetaObject::Connection m_pagesChanged;
};

} // namespace tavoni
