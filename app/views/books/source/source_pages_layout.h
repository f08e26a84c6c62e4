#pragma once

#include "app/views/books/source/source_geometry.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_MOC_INCLUDE("app/views/books/images/aspect_store.h")

namespace tavoni {

class AspectStore;

/// The source pages as QML lays them out: the geometry for the view's size, the zoom and the aspects the tiles
/// report, and the offsets that keep the reader's place when the zoom or a page's aspect changes. The view writes
/// its size, layout kind and scroll offsets in; `relaid` hands back the offset that keeps the top page in place.
class SourcePagesLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY geometryChanged)
    Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY geometryChanged)
    /// Inside the wide reading column.
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY geometryChanged)
    Q_PROPERTY(int pageCount READ pageCount WRITE setPageCount NOTIFY geometryChanged)
    /// The page the view opened at; its aspect fits the wide layout until a page reported a real one.
    Q_PROPERTY(int initialPage READ initialPage WRITE setInitialPage NOTIFY geometryChanged)
    Q_PROPERTY(int currentPage MEMBER m_currentPage)
    /// Where the view is scrolled to now.
    Q_PROPERTY(double scrollY MEMBER m_scrollY)
    Q_PROPERTY(tavoni::AspectStore *aspects READ aspects CONSTANT)
    Q_PROPERTY(double zoom READ zoom NOTIFY geometryChanged)
    Q_PROPERTY(double pageWidth READ pageWidth NOTIFY geometryChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY geometryChanged)
    Q_PROPERTY(double totalHeight READ totalHeight NOTIFY geometryChanged)
    Q_PROPERTY(double maxScroll READ maxScroll NOTIFY geometryChanged)
    /// How far the pages scroll sideways; 0 unless the column is wider than the view by more than half a pixel.
    Q_PROPERTY(double maxScrollX READ maxScrollX NOTIFY geometryChanged)
    /// Zoomed in far enough for the large page images.
    Q_PROPERTY(bool showLarge READ showLarge NOTIFY geometryChanged)
    /// The logical width the large images decode at.
    Q_PROPERTY(int largeWidth READ largeWidth NOTIFY geometryChanged)

public:
    explicit SourcePagesLayout(QObject *parent = nullptr);

    double viewWidth() const { return m_viewport.width(); }
    void setViewWidth(double width);
    double viewHeight() const { return m_viewport.height(); }
    void setViewHeight(double height);
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    int pageCount() const { return m_pageCount; }
    void setPageCount(int count);
    int initialPage() const { return m_initialPage; }
    void setInitialPage(int page);
    AspectStore *aspects() const { return m_aspects; }
    double zoom() const { return m_zoom; }
    double pageWidth() const { return m_geometry.pageWidth(); }
    double contentWidth() const { return m_geometry.contentWidth(); }
    double totalHeight() const { return m_geometry.totalHeight(); }
    double maxScroll() const { return m_geometry.maxScroll(); }
    double maxScrollX() const;
    bool showLarge() const { return m_zoom > 1.15; }
    int largeWidth() const;
    const SourceGeometry &geometry() const { return m_geometry; }

    Q_INVOKABLE double topOf(int index) const;
    /// The height of page index `index`'s item: its page and the gap below it.
    Q_INVOKABLE double spanOf(int index) const;
    /// The height of page index `index` itself.
    Q_INVOKABLE double pageHeightOf(int index) const;
    Q_INVOKABLE int mostVisible(int currentPage, double y) const;
    Q_INVOKABLE double offsetOfPage(int page) const;
    /// Zooms to `value` (kept within the zoom range) and returns the scroll offsets that keep the point at `anchor`
    /// in the view where it was with the view scrolled to `offset`; `offset` itself when the zoom stays.
    Q_INVOKABLE QPointF zoomTo(double value, QPointF anchor, QPointF offset);
    /// A zoom key with Control or Meta held: the zoom it leads to from now; none for any other key.
    Q_INVOKABLE QVariant keyZoom(int key, int modifiers) const;
    /// Where a double tap takes the zoom from now.
    Q_INVOKABLE double toggledZoom() const;
    /// The offset the view opens at, once: none until the view has a size and pages, and none after it was taken.
    Q_INVOKABLE QVariant takeFirstOffset();

    /// A pinch began with `points` fingers down, or a touchpad zoom (`points` 2): later steps scale from the zoom
    /// of now. With fewer than two fingers nothing scales.
    Q_INVOKABLE void beginPinch(int points);
    /// A step of the pinch, `scale` from its start: the offsets to scroll to, or none when nothing zoomed. Steps
    /// within a thousandth of the start are the jitter of a resting hand and zoom nothing.
    Q_INVOKABLE QVariant pinchTo(double scale, QPointF anchor, QPointF offset);
    Q_INVOKABLE void endPinch();
    /// A wheel turned by `angleDelta` eighths of a degree with Control held: a notch (120) zooms by a fifth.
    Q_INVOKABLE QPointF wheelZoom(double angleDelta, QPointF anchor, QPointF offset);

Q_SIGNALS:
    void geometryChanged();
    /// The pages changed height: scroll to `y` to keep the page at the top where it was.
    void relaid(double y);

private:
    void aspectStored(int page);
    double fitAspect() const;
    SourceGeometry geometryFor(double zoom) const;
    void relayout();

    AspectStore *m_aspects;
    QSizeF m_viewport;
    bool m_wide = false;
    int m_pageCount = 0;
    int m_initialPage = 1;
    int m_currentPage = 1;
    double m_scrollY = 0;
    double m_zoom = 1.0;
    std::optional<double> m_fitAspect;
    std::optional<double> m_pinchBase;
    bool m_placed = false;
    SourceGeometry m_geometry;
};

} // namespace tavoni
