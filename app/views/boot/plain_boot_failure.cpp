/*
 * Holds the boot-failure wording and paints it with QPainter alone, without a QML component. The
 * item takes its parent's size, and paint() measures both texts before drawing them as one centred
 * block.
 */
#include "app/views/boot/plain_boot_failure.h"

#include "platform/async/guard.h"

#include <QFont>
#include <QPainter>

namespace tavoni {

QString bootFailureTitle()
{
    return QStringLiteral("앱을 시작하지 못했어요");
}

QString bootFailureBody(const QString &supportEmail)
{
    return QStringLiteral("앱을 완전히 종료한 뒤 다시 열어주세요.\n문제가 계속되면 ") + supportEmail
        + QStringLiteral("으로 문의해 주세요.\n앱을 삭제하면 아직 올리지 않은 녹음이 사라질 수 있어요.");
}

PlainBootFailure::PlainBootFailure(const QString &supportEmail, QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_body(bootFailureBody(supportEmail))
{
    setFillColor(Qt::white);
    // The base constructor cannot reach this class's itemChange(), so the size of a parent given
    // here is taken directly.
    fillParent();
}

void PlainBootFailure::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // A null item means the item was taken out of its parent, which leaves no size to follow.
    if (change != ItemParentHasChanged || !value.item)
        return;
    const auto follow = async::guarded(QStringLiteral("[main] "), this, &PlainBootFailure::fillParent);
    connect(value.item, &QQuickItem::widthChanged, this, follow);
    connect(value.item, &QQuickItem::heightChanged, this, follow);
    fillParent();
}

void PlainBootFailure::fillParent()
{
    if (QQuickItem *parent = parentItem())
        setSize(parent->size());
}

void PlainBootFailure::paint(QPainter *painter)
{
    // The layout of the QML screen, without its icon: a column at most 480 wide, 24 from each side.
    const qreal columnWidth = std::min(width() - 48, qreal(480));
    if (columnWidth <= 0)
        return;
    QFont titleFont = painter->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    QFont bodyFont = painter->font();
    bodyFont.setPixelSize(14);
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
    const QRectF column(0, 0, columnWidth, height());

    painter->setFont(titleFont);
    // Measured with the font and flags used for drawing, so the wrapped height matches what is
    // painted.
    const QRectF titleRect = painter->boundingRect(column, flags, title());
    painter->setFont(bodyFont);
    const QRectF bodyRect = painter->boundingRect(column, flags, m_body);
    const qreal spacing = 12;
    const qreal left = (width() - columnWidth) / 2;
    // The title, the gap and the body are centred together: heights of 30 and 60 in an item 600
    // high put the top at 249.
    const qreal top = (height() - titleRect.height() - spacing - bodyRect.height()) / 2;

    painter->setFont(titleFont);
    painter->setPen(QColor(0x1B, 0x1B, 0x1B));
    painter->drawText(QRectF(left, top, columnWidth, titleRect.height()), flags, title());
    painter->setFont(bodyFont);
    painter->setPen(QColor(0x75, 0x75, 0x75));
    painter->drawText(QRectF(left, top + titleRect.height() + spacing, columnWidth, bodyRect.height()), flags, m_body);
}

} // namespace tavoni
