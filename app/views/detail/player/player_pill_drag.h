#pragma once

#include "app/providers/layout/pane_notifiers.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// The floating player's sideways drag in the wide layout: a press that moves far enough carries the pill along,
/// and the drop docks it left, centre or right, where it stays for later lectures. A press that began on the play
/// button or the seek bar belongs to them and never carries the pill. The drag state lives only while a pointer is
/// down.
class PlayerPillDrag : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::PlayerDockNotifier *dock READ dock WRITE setDock NOTIFY dockChanged)
    /// Only the wide layout lets the pill move; elsewhere it stands in the centre.
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY alignmentChanged)
    Q_PROPERTY(double availableWidth MEMBER m_availableWidth)
    Q_PROPERTY(double pillWidth MEMBER m_pillWidth)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    /// Where the pill stands, from −1 (left) to 1 (right): the drag's place while dragging, else the dock's.
    Q_PROPERTY(double alignment READ alignment NOTIFY alignmentChanged)

public:
    explicit PlayerPillDrag(QObject *parent = nullptr);

    PlayerDockNotifier *dock() const { return m_dock; }
    void setDock(PlayerDockNotifier *dock);
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    bool dragging() const { return m_dragging; }
    double alignment() const;

    /// The play button saw the press first: this press does not drag.
    Q_INVOKABLE void markPlayPress() { m_playPress = true; }
    /// The seek bar saw the press first: this press does not drag.
    Q_INVOKABLE void markSeekPress() { m_seekPress = true; }

    /// `x` in a frame that does not move with the pill (the window's).
    Q_INVOKABLE void press(int pointId, double x);
    Q_INVOKABLE void move(int pointId, double x);
    /// The pointer went up or was cancelled: a drag docks where it was dropped.
    Q_INVOKABLE void release(int pointId);

Q_SIGNALS:
    void dockChanged();
    void draggingChanged();
    void alignmentChanged();

private:
    double dockAlignment() const;
    void setDragging(bool dragging);

    QPointer<PlayerDockNotifier> m_dock;
    bool m_wide = false;
    double m_availableWidth = 0;
    double m_pillWidth = 0;

    std::optional<int> m_pointId;
    double m_startX = 0;
    bool m_playPress = false;
    bool m_seekPress = false;
    bool m_blocked = false;
    bool m_dragging = false;
    double m_startAlignment = 0;
    std::optional<double> m_dragAlignment;
};

} // namespace tavoni
