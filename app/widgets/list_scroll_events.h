#pragma once

#include "app/widgets/scroll_metrics.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <vector>

namespace tavoni {

/// Which way the user is moving a list. `forward` brings earlier content into view (the position falls),
/// `reverse` later content (the position grows); `idle` once the user's gesture, and any fling it started, is over.
enum class ScrollDirection {
    idle,
    forward,
    reverse,
};

/// What a list says about its vertical scrolling, in the order it happens. A user's gesture is framed by
/// `onScrollStart` and `onEnd` followed by an idle `onUserDirection`; moves made by code (a jump, a glide) only
/// produce `onUpdate`, with no user direction and no drag.
class ScrollEventSink
{
public:
    virtual ~ScrollEventSink() = default;

    /// A user scroll begins: `drag` for a finger or mouse drag, false for a wheel, touchpad or key scroll.
    virtual void onScrollStart(bool drag) = 0;
    virtual void onUserDirection(ScrollDirection direction) = 0;
    /// The position moved by `delta` logical pixels, positive when the content moves up.
    virtual void onUpdate(double delta, const ScrollMetrics &metrics) = 0;
    /// The user pushed past an end by `overscroll` without the position following: negative past the top.
    virtual void onOverscroll(double overscroll, const ScrollMetrics &metrics) = 0;
    /// The user scroll started by `onScrollStart` has come to rest.
    virtual void onEnd(const ScrollMetrics &metrics) = 0;
    /// The content's size or the viewport changed.
    virtual void onMetrics(const ScrollMetrics &metrics) = 0;
};

/// The list a sink listens to: where it stands now, and a way to shift it that no sink hears of.
class ScrollSource
{
public:
    virtual ~ScrollSource() = default;

    virtual ScrollMetrics metrics() const = 0;
    /// Later content lies further down the screen.
    virtual bool downwards() const = 0;
    /// Where the content is pinned in the viewport when the viewport grows or shrinks at its top: 0 for the top
    /// edge, 1 for the bottom edge.
    virtual double anchor() const = 0;
    /// Moves the position by `delta` at once, without animation and without telling the sinks, as a user scroll.
    virtual void correctBy(double delta) = 0;
    /// A finger or the mouse button is down on the list: a drag, not the fling it ends in.
    virtual bool held() const = 0;
};

/// The vertical scrolling of one Flickable (a ListView included) told to sinks. A drag is a scroll start with a
/// drag; a wheel or touchpad movement one without; the fling a drag ends in belongs to that drag's scroll. Positions
/// set by code while the user is not moving the list carry no user direction.
class ListScrollEvents : public QObject, public ScrollSource
{
    Q_OBJECT
    /// The Flickable; null listens to nothing.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit ListScrollEvents(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

    /// `sink` hears the target's scrolling until it is removed; it must outlive its registration.
    void addSink(ScrollEventSink *sink);
    void removeSink(ScrollEventSink *sink);

    ScrollMetrics metrics() const override;
    bool downwards() const override;
    double anchor() const override { return 0; }
    void correctBy(double delta) override;
    bool held() const override;

Q_SIGNALS:
    void targetChanged();

private Q_SLOTS:
    void onDraggingChanged();
    void onMovementStarted();
    void onMovementEnded();
    void onContentYChanged();
    void onOvershootChanged();
    void onGeometryChanged();

private:
    void begin(bool drag);
    void finish();
    void userMoved(double delta);
    bool userMoving() const;
    bool stopsAtBounds() const;
    template<typename Call> void tell(Call call);

    QPointer<QQuickItem> m_target;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<ScrollEventSink *> m_sinks;
    double m_lastY = 0;
    double m_lastOvershoot = 0;
    ScrollMetrics m_lastMetrics;
    bool m_inScroll = false;
    bool m_dragInScroll = false;
    ScrollDirection m_direction = ScrollDirection::idle;
    bool m_correcting = false;
};

} // namespace tavoni
