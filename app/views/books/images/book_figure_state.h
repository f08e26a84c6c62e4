#pragma once

#include "app/models/book/book_chapter_body.h"
#include "app/views/books/images/book_image_state.h"
#include "app/views/books/images/figure_crop_geometry.h"

#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace tavoni {

/// The state of one figure in a chapter's notes: how it sits at the width it is given (see FigureCropGeometry), the
/// image it shows (the server's crop, else the page image cut by the figure's box) and that image's status. A page
/// cut lays out with the default page aspect until the page image reports its own; both updates wait for the frame.
class BookFigureState : public tavoni::BookImageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int chapterNo READ chapterNo WRITE setChapterNo NOTIFY chapterNoChanged)
    /// The figure as `bookFigureValue` gives it.
    Q_PROPERTY(QVariantMap figure READ figureValue WRITE setFigure NOTIFY figureChanged)
    /// The width the figure is shown at.
    Q_PROPERTY(double boxWidth READ boxWidth WRITE setBoxWidth NOTIFY boxWidthChanged)
    Q_PROPERTY(double pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY boxWidthChanged)
    Q_PROPERTY(int pageNo READ pageNo NOTIFY figureChanged)
    Q_PROPERTY(bool hasCrop READ hasCrop NOTIFY figureChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY geometryChanged)
    Q_PROPERTY(double boxHeight READ boxHeight NOTIFY geometryChanged)
    Q_PROPERTY(double pageWidth READ pageWidth NOTIFY geometryChanged)
    Q_PROPERTY(double pageHeight READ pageHeight NOTIFY geometryChanged)
    Q_PROPERTY(double offsetX READ offsetX NOTIFY geometryChanged)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY geometryChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    /// A `BookImageStatus`.
    Q_PROPERTY(int status READ statusValue NOTIFY statusChanged)

public:
    explicit BookFigureState(QQuickItem *parent = nullptr);

    int chapterNo() const { return m_chapterNo; }
    void setChapterNo(int chapterNo);
    QVariantMap figureValue() const { return m_figureValue; }
    void setFigure(const QVariantMap &figure);
    double boxWidth() const { return m_boxWidth; }
    void setBoxWidth(double width);
    double pixelRatio() const { return m_pixelRatio; }
    void setPixelRatio(double ratio);
    int pageNo() const { return m_figure.pageNo; }
    bool hasCrop() const { return m_figure.crop.has_value(); }
    bool shown() const { return m_geometry.shown; }
    double boxHeight() const { return m_geometry.boxHeight; }
    double pageWidth() const { return m_geometry.pageWidth; }
    double pageHeight() const { return m_geometry.pageHeight; }
    double offsetX() const { return m_geometry.offsetX; }
    double offsetY() const { return m_geometry.offsetY; }
    QUrl source() const { return m_source; }
    BookImageStatus status() const { return m_status; }
    int statusValue() const { return int(m_status); }
    std::optional<double> pageAspect() const { return m_pageAspect; }

    /// The page image decoded at `aspect`; a crop's reports change nothing.
    Q_INVOKABLE void reportAspect(double aspect);
    /// The image's status (a `BookImageStatus`).
    Q_INVOKABLE void reportStatus(int status);
    /// The error box's retry: the addresses are asked for again and the image loads anew.
    Q_INVOKABLE void retryFigure();

Q_SIGNALS:
    void chapterNoChanged();
    void figureChanged();
    void boxWidthChanged();
    void geometryChanged();
    void sourceChanged();
    void statusChanged();

private:
    void relayout();
    void updateSource();
    QUrl sourceNow() const;

    int m_chapterNo = 0;
    QVariantMap m_figureValue;
    BookFigure m_figure;
    double m_boxWidth = 0;
    double m_pixelRatio = 1;
    std::optional<double> m_pageAspect;
    FigureCropGeometry m_geometry;
    QUrl m_source;
    BookImageStatus m_status = BookImageStatus::loading;
};

/// A figure as QML hands it on: id, page, box (x0, y0, x1, y1) and, with a server crop, its attempt and pixel size.
QVariantMap bookFigureValue(const BookFigure &figure);
BookFigure bookFigureOf(const QVariantMap &value);

} // namespace tavoni
