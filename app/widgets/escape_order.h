#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tavoni {

class EscapeLayer;

/// What Escape does on a page before the page's own back action, one step per press: an open popup has already
/// closed itself before the page hears the key; else an open surface of the page closes (a drawer or an in-place
/// menu, marked by an active `EscapeLayer`: the one holding the focus, else the one laid out last); else a text
/// field of the page that holds the focus gives it up to the focus scope around it. `escape` tells whether it did
/// one of these; when not, the caller goes back.
class EscapeOrder : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    Q_INVOKABLE bool escape(QQuickItem *page);
};

/// The active escape layer of `page` that Escape closes when `focused` holds the focus; null when none is open.
EscapeLayer *escapeLayerToClose(QQuickItem *page, const QQuickItem *focused);

} // namespace tavoni
