#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Marks a surface that lies open over part of a page, such as a side drawer or an in-place menu, so that Escape
/// closes it before the page goes back. Declared inside the surface's item; while `active`, Escape on the page
/// emits `escaped`, and the surface's owner closes it.
class EscapeLayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    using QObject::QObject;

    bool isActive() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void activeChanged();
    void escaped();

private:
    bool m_active = false;
};

} // namespace tavoni
