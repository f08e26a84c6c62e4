#pragma once

#include "app/widgets/frame_scheduler.h"
#include "app/widgets/positioned_list_controller.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavoni {

/// Brings an anchor of a screen's registry into view after the screen was asked to go there (a section picked in
/// the table of contents, the script row now playing). Lists build their rows lazily, so the target may not exist
/// yet: the placement then waits frame by frame and registration by registration until the anchor can be measured,
/// after first jumping an indexed list to the target's row when the screen knows it. An anchor already in the upper
/// part of the list stays put; any other is put a little below the list's top. A new placement or `cancelPending`
/// (the user scrolls by hand, goes to the top) voids every step still waiting. Screens tell a hand scroll by the
/// list's `movementStarted`: the placer's own jumps move `contentY` without starting a movement.
class ArrivalPlacer : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(tavoni::ScrollAnchorRegistry *registry READ registry WRITE setRegistry NOTIFY registryChanged)

public:
    /// The row of an indexed list that holds the target, jumped to before the target is looked for.
    struct IndexedJump
    {
        int index = 0;
        PositionedListController *list = nullptr;
    };

    /// Fractions of the list's visible height. An anchor whose top lies in the settled band (ends included) is left
    /// where it is; any other is moved to the arrival line; an indexed jump puts the row's top at the item alignment.
    static constexpr double kSettledBand = 0.35;
    static constexpr double kArrivalLine = 0.12;
    static constexpr double kItemAlignment = 0.05;

    /// For QML: the frames come from the run's container and are those of the item the placer is declared in.
    explicit ArrivalPlacer(QObject *parent = nullptr);
    /// Waits for the frames of `frameItem` through `frames`; steps still waiting are dropped once the item is gone.
    ArrivalPlacer(
        ScrollAnchorRegistry *registry, FrameScheduler *frames, QQuickItem *frameItem, QObject *parent = nullptr);
    ~ArrivalPlacer() override;

    ScrollAnchorRegistry *registry() const { return m_registry; }
    /// Another registry voids the placement under way.
    void setRegistry(ScrollAnchorRegistry *registry);

    /// Brings the anchor `id` into place now or as soon as it can; `onArrived` runs once it is in place. Nothing
    /// after `dispose`.
    void place(const QVariant &id, std::function<void()> onArrived = {}, std::optional<IndexedJump> jump = {});
    /// `place` for QML: `placer.place(id, function() { ... }, rowIndex, listController)`; the last three may be left
    /// out.
    Q_INVOKABLE void place(const QVariant &id, const QJSValue &onArrived, const QVariant &index = QVariant(),
        tavoni::PositionedListController *list = nullptr);
    /// Forgets the placement waiting to arrive and voids its steps.
    Q_INVOKABLE void cancelPending();
    /// Ends the placer for good: the screen is going away.
    Q_INVOKABLE void dispose();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void registryChanged();

private:
    bool settle(const QVariant &id);
    void hold(const QVariant &id, std::function<void()> onArrived);
    void tryPendingAfterFrame();
    void onRegistered(const QVariant &id);
    void afterFrame(std::function<void()> step);
    void listen();
    void stopListening();

    QPointer<ScrollAnchorRegistry> m_registry;
    int m_listener = 0;
    FrameScheduler *m_frames = nullptr;
    QPointer<QQuickItem> m_frameItem;
    /// The window's frames, for a placer made where no run serves a scheduler.
    WindowFrameScheduler m_windowFrames;
    int m_generation = 0;
    std::optional<QVariant> m_pendingId;
    std::function<void()> m_pendingArrived;
    bool m_disposed = false;
};

} // namespace tavoni
