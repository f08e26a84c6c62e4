#pragma once

#include "app/providers/layout/pane_notifiers.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QKeyEvent;

namespace tavoni {

/// The side pane's width `width` within a split `bodyWidth` wide: never under 300, and never so wide that the
/// reading side keeps less than 480 while the body has room for both; the pane is never wider than 560.
double clampPane(double bodyWidth, double width);

/// Ctrl+\ folds or opens the side pane: a key-down of the backslash key with Control held. A held key's repeats
/// would flip the pane back and forth, so they do not count, nor does the key's release.
bool isPaneShortcut(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
bool isPaneShortcut(const QKeyEvent &event);

/// What the pane's drag handle does with the pointer: a drag follows the pointer (leftwards widens the pane) and is
/// stored only when it ends; a cancelled one keeps the dragged width for the run without storing it; a double tap
/// goes back to the default width.
class PaneResizeDrag : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::DetailPaneNotifier *pane READ pane WRITE setPane NOTIFY paneChanged)
    /// The whole split's width, in logical pixels.
    Q_PROPERTY(double bodyWidth READ bodyWidth WRITE setBodyWidth NOTIFY bodyWidthChanged)
    /// The pane's width as drawn, in logical pixels.
    Q_PROPERTY(double paneWidth READ paneWidth WRITE setPaneWidth NOTIFY paneWidthChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    using QObject::QObject;

    /// The width of the handle's grab area, centred on the pane's edge.
    static constexpr double grab = 10;

    DetailPaneNotifier *pane() const { return m_pane; }
    void setPane(DetailPaneNotifier *pane);
    double bodyWidth() const { return m_bodyWidth; }
    void setBodyWidth(double bodyWidth);
    double paneWidth() const { return m_paneWidth; }
    void setPaneWidth(double paneWidth);
    bool dragging() const { return m_start.has_value(); }

    /// `pointerX` is the pointer's global x, so the handle moving with the pane does not move the reference.
    Q_INVOKABLE void start(double pointerX);
    Q_INVOKABLE void update(double pointerX);
    Q_INVOKABLE void end();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void doubleTap();

Q_SIGNALS:
    void paneChanged();
    void bodyWidthChanged();
    void paneWidthChanged();
    void draggingChanged();

private:
    struct Start
    {
        double width;
        double pointerX;
    };
    void forget();

    QPointer<DetailPaneNotifier> m_pane;
    double m_bodyWidth = 0;
    double m_paneWidth = 0;
    std::optional<Start> m_start;
};

} // namespace tavoni
