#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tavoni {

/// Makes an item a control the keyboard reaches: Tab gives it the focus while it is enabled, and Enter, Return and
/// Space act once per press (a held key does not repeat the action). `visualFocus` tells whether the focus came
/// from the keyboard, so a ring shows after Tab and never after a click; a control that had it when a popup or a
/// drawer took the focus shows it again when the focus comes back.
///
/// `target` is the control; left unset, the item the activation is declared in. A key press acts only while the
/// control itself holds the focus, never for a field inside it that let the key through.
class KeyActivation : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    // A tap handler whose `tapped` a key emits too, so the control's one tap action serves both.
    Q_PROPERTY(QObject *tap READ tap WRITE setTap NOTIFY tapChanged)
    Q_PROPERTY(bool visualFocus READ visualFocus NOTIFY visualFocusChanged)

public:
    explicit KeyActivation(QObject *parent = nullptr);
    ~KeyActivation() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QObject *tap() const { return m_tap; }
    void setTap(QObject *tap);
    bool visualFocus() const { return m_visualFocus; }

    void classBegin() override { }
    void componentComplete() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void targetChanged();
    void enabledChanged();
    void tapChanged();
    void visualFocusChanged();
    void activated();

private:
    void attach(QQuickItem *target);
    void updateTabStop();
    void setVisualFocus(bool shown);
    bool acts() const;
    void activate();

    QPointer<QQuickItem> m_target;
    QPointer<QObject> m_tap;
    bool m_enabled = true;
    bool m_targetSet = false;
    bool m_visualFocus = false;
    // Whether the ring showed when a popup or drawer took the focus, to show it again when the focus returns.
    bool m_ringBeforeSurface = false;
    QMetaObject::Connection m_enabledWatch;
};

} // namespace tavoni
