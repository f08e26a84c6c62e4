#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace tavoni {

/// The keyboard focus of a surface that opens in place over a screen, such as a side drawer or an in-place menu:
/// when it opens the focus moves into `container`, and when it closes the focus goes back to the item that held it
/// before, unless the user put it on another control or field meanwhile. While it is open and `confinesTab`, Tab and
/// Shift+Tab go round the surface's own controls and never leave it, except within a popup opened over it.
///
/// Both moves wait for the event loop, so the surface's content and what it covers are laid out for the new state
/// first: a menu made on opening, a button shown again on closing.
class SurfaceFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(bool confinesTab READ confinesTab WRITE setConfinesTab NOTIFY confinesTabChanged)
    // Where the focus goes back to on closing, for an opener that hides while the surface is open and so has lost
    // the focus before the surface takes it; none for the item that held the focus then.
    Q_PROPERTY(QQuickItem *returnTo READ returnTo WRITE setReturnTo NOTIFY returnToChanged)

public:
    explicit SurfaceFocus(QObject *parent = nullptr);
    ~SurfaceFocus() override;

    QQuickItem *container() const { return m_container; }
    void setContainer(QQuickItem *container);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    bool confinesTab() const { return m_confinesTab; }
    void setConfinesTab(bool confines);
    QQuickItem *returnTo() const { return m_returnTo; }
    void setReturnTo(QQuickItem *item);

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void containerChanged();
    void openChanged();
    void confinesTabChanged();
    void returnToChanged();

private:
    void settle();
    void watchFocus();
    bool holds(const QQuickItem *item) const;
    bool moveTab(bool forward);

    QPointer<QQuickItem> m_container;
    QPointer<QQuickItem> m_before;
    QPointer<QQuickItem> m_returnTo;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusWatch;
    bool m_open = false;
    // Whether the focus was moved in for the current opening and not yet given back.
    bool m_entered = false;
    bool m_confinesTab = false;
};

} // namespace tavoni
