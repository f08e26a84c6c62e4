#pragma once

#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tavoni {

/// Tells a screen the laid-out height of its content, for placing floating content (a bar above the keyboard, a
/// sheet's handle) by it. The first child is the content: it takes the box's width when the box is given one, and
/// the box takes the content's size. The callback hears each new height once, after the layout that made it and
/// never inside it, so it may move or resize other items freely.
class MeasureHeight : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// `function(height)`; replacing it neither lays out again nor repeats a height already told.
    Q_PROPERTY(QJSValue callback READ callback WRITE setCallback NOTIFY callbackChanged)

public:
    using HeightCallback = std::function<void(double height)>;

    explicit MeasureHeight(QQuickItem *parent = nullptr);

    QJSValue callback() const { return m_script; }
    void setCallback(const QJSValue &callback);
    /// The callback for C++ owners.
    void setHeightCallback(HeightCallback callback);

Q_SIGNALS:
    void callbackChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void adopt(QQuickItem *content);
    void follow();
    void report();

    QPointer<QQuickItem> m_content;
    std::vector<QMetaObject::Connection> m_watching;
    QJSValue m_script;
    HeightCallback m_callback;
    std::optional<double> m_reported;
    bool m_reportQueued = false;
};

} // namespace tavoni
