#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Starts a short list that runs from the bottom up (`verticalLayoutDirection: ListView.BottomToTop`) at its top:
/// the room its rows leave goes below the newest row as bottom margin, never less than `margin`. The list keeps its
/// height, and the margin follows the content as it grows.
///
/// A binding cannot do this: while a row grows, the list reports an estimated content height for a moment, and the
/// binding fed by it is cut off as a loop before the real height arrives, leaving the rows too low. The margin is
/// set again on every change instead, the last change winning.
class ShortListAtTop : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The ListView kept; null does nothing.
    Q_PROPERTY(QQuickItem *list READ list WRITE setList NOTIFY listChanged)
    /// The bottom margin of a list its rows fill, in logical pixels.
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY marginChanged)

public:
    explicit ShortListAtTop(QObject *parent = nullptr);

    QQuickItem *list() const { return m_list; }
    void setList(QQuickItem *list);
    double margin() const { return m_margin; }
    void setMargin(double margin);

Q_SIGNALS:
    void listChanged();
    void marginChanged();

private Q_SLOTS:
    /// The list's content height, height or top margin changed.
    void fit();

private:
    void fitNow();

    QPointer<QQuickItem> m_list;
    double m_margin = 0;
    QList<QMetaObject::Connection> m_connections;
    int m_depth = 0;
};

} // namespace tavoni
