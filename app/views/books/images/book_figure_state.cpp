/*
 * Works out how a figure is laid out and which image address it shows. A new figure, box width or
 * page aspect goes through relayout, which computes the geometry and then the address; a new
 * chapter, pixel ratio, book id or retry count changes the address alone. The loaded image reports
 * its aspect and status back, and a page cut's aspect leads to another relayout. That loop comes
 * to rest because aspectMoved ignores changes too small to matter.
 */
#include "app/views/books/images/book_figure_state.h"

#include "app/services/book/book_url_source.h"
#include "app/views/books/images/aspect_store.h"
#include "app/views/books/images/book_image_id.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString bookFigureStateTag = QStringLiteral("[BookFigure] ");

} // namespace

// The crop keys are written only when there is a crop; bookFigureOf reads their absence as none,
// so a figure survives the way through QML and back.
QVariantMap bookFigureValue(const BookFigure &figure)
{
    QVariantMap value { { QStringLiteral("id"), figure.id }, { QStringLiteral("pageNo"), figure.pageNo },
        { QStringLiteral("x0"), figure.x0 }, { QStringLiteral("y0"), figure.y0 }, { QStringLiteral("x1"), figure.x1 },
        { QStringLiteral("y1"), figure.y1 } };
    if (figure.crop) {
        value.insert(QStringLiteral("attemptId"), figure.crop->attemptId);
        value.insert(QStringLiteral("cropW"), figure.crop->w);
        value.insert(QStringLiteral("cropH"), figure.crop->h);
    }
    return value;
}

BookFigure bookFigureOf(const QVariantMap &value)
{
    BookFigure figure;
    figure.id = value.value(QStringLiteral("id")).toString();
    figure.pageNo = value.value(QStringLiteral("pageNo")).toInt();
    figure.x0 = value.value(QStringLiteral("x0")).toDouble();
    figure.y0 = value.value(QStringLiteral("y0")).toDouble();
    figure.x1 = value.value(QStringLiteral("x1")).toDouble();
    figure.y1 = value.value(QStringLiteral("y1")).toDouble();
    const QString attempt = value.value(QStringLiteral("attemptId")).toString();
    const int w = value.value(QStringLiteral("cropW")).toInt();
    const int h = value.value(QStringLiteral("cropH")).toInt();
    // A missing key reads as an empty string or 0, so a crop counts only with an attempt and a
    // positive width and height. Anything less falls back to the page image.
    if (!attempt.isEmpty() && w > 0 && h > 0)
        figure.crop = BookFigureCrop { attempt, w, h };
    return figure;
}

BookFigureState::BookFigureState(QQuickItem *parent)
    : BookImageState(parent)
{
    // The retry count and the book id live in the base class but are part of the address, so their
    // changes have to be followed here. Neither affects the geometry.
    connect(this, &BookImageState::retryChanged, this,
        async::guarded(bookFigureStateTag, this, &BookFigureState::updateSource));
    connect(this, &BookImageState::bookIdChanged, this,
        async::guarded(bookFigureStateTag, this, &BookFigureState::updateSource));
}

void BookFigureState::setChapterNo(int chapterNo)
{
    async::guard(bookFigureStateTag, [&] {
        if (chapterNo == m_chapterNo)
            return;
        m_chapterNo = chapterNo;
        Q_EMIT chapterNoChanged();
        updateSource();
    });
}

void BookFigureState::setFigure(const QVariantMap &figure)
{
    async::guard(bookFigureStateTag, [&] {
        if (figure == m_figureValue)
            return;
        m_figureValue = figure;
        m_figure = bookFigureOf(figure);
        // The kept aspect came from the former figure's page image and must not shape the new one.
        m_pageAspect.reset();
        Q_EMIT figureChanged();
        relayout();
    });
}

void BookFigureState::setBoxWidth(double width)
{
    async::guard(bookFigureStateTag, [&] {
        if (width == m_boxWidth)
            return;
        m_boxWidth = width;
        Q_EMIT boxWidthChanged();
        relayout();
    });
}

void BookFigureState::setPixelRatio(double ratio)
{
    async::guard(bookFigureStateTag, [&] {
        if (ratio == m_pixelRatio)
            return;
        m_pixelRatio = ratio;
        // The pixelRatio property names this signal as its notifier, so it is emitted although the
        // width stays the same.
        Q_EMIT boxWidthChanged();
        updateSource();
    });
}

void BookFigureState::updateSource()
{
    // Comparing first keeps an unchanged address from being announced as a new source.
    const QUrl source = sourceNow();
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
}

QUrl BookFigureState::sourceNow() const
{
    if (!m_geometry.shown || bookId().isEmpty())
        return {};
    // A crop is decoded for the box width; a page image is decoded for the width of the whole
    // page, of which the box shows only a part.
    if (m_figure.crop)
        return bookFigureImageUrl(bookId(), m_chapterNo, m_figure.crop->attemptId, m_figure.id,
            figurePageDecodeWidth(m_boxWidth, m_pixelRatio), retry());
    return bookPageImageUrl(bookId(), m_figure.pageNo, QStringLiteral("s"),
        figurePageDecodeWidth(m_geometry.pageWidth, m_pixelRatio), retry());
}

void BookFigureState::reportAspect(double aspect)
{
    async::guard(bookFigureStateTag, [&] {
        if (m_figure.crop || !aspectMoved(m_pageAspect, aspect))
            return;
        afterFrame([this, aspect] {
            // Tested again because another report may have been stored between this call and the
            // frame; without it the same aspect would be laid out twice.
            if (!aspectMoved(m_pageAspect, aspect))
                return;
            m_pageAspect = aspect;
            relayout();
        });
    });
}

void BookFigureState::reportStatus(int status)
{
    async::guard(bookFigureStateTag, [&] {
        const auto reported = BookImageStatus(status);
        if (reported == m_status)
            return;
        afterFrame([this, reported] {
            // An earlier waiting report may already have set this status by now.
            if (reported == m_status)
                return;
            m_status = reported;
            Q_EMIT statusChanged();
        });
    });
}

void BookFigureState::retryFigure()
{
    async::guard(bookFigureStateTag, [&] {
        // The failed mark is cleared and the status set back before bumpRetry, because the new
        // count changes the address and so starts the new load. Which mark it is depends on the
        // image shown: crops are marked by chapter, page images by page.
        if (const std::shared_ptr<BookUrlSource> source = urls()) {
            if (m_figure.crop)
                source->figures().clearFailed(m_chapterNo);
            else
                source->pages().clearFailed(m_figure.pageNo);
        }
        if (m_status != BookImageStatus::loading) {
            m_status = BookImageStatus::loading;
            Q_EMIT statusChanged();
        }
        bumpRetry();
    });
}

void BookFigureState::relayout()
{
    // The geometry is stored before anything is announced, and updateSource comes last because
    // sourceNow reads `shown` and the page width from it.
    const FigureCropGeometry geometry = figureCropGeometry(m_figure, m_boxWidth, m_pageAspect);
    m_geometry = geometry;
    Q_EMIT geometryChanged();
    updateSource();
}

} // namespace tavoni
