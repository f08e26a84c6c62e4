#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavoni {

class InheritedScope;

/// What an item reads from the nearest `InheritedScope` above it, as `InheritedScope.value`. It follows the item
/// and every ancestor being moved to another parent, and the scope's value changing; outside any scope it is
/// undefined. A reader of one kind of scope (a class derived from `InheritedScope`) looks through scopes of other
/// kinds, so scopes of different kinds nest without hiding each other; the plain reader takes the nearest of any.
class InheritedScopeAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)
    /// The nearest scope above, or null.
    Q_PROPERTY(tavoni::InheritedScope *scope READ scope NOTIFY valueChanged)

public:
    explicit InheritedScopeAttached(QObject *attachee);
    /// A reader of the scopes of `kind`, which is `InheritedScope` or a class derived from it.
    InheritedScopeAttached(QObject *attachee, const QMetaObject &kind);

    QVariant value() const { return m_value; }
    InheritedScope *scope() const;

Q_SIGNALS:
    /// Once per move or change that gives the reader another value or scope.
    void valueChanged();

private:
    void resolve();
    void watchChain(QQuickItem *from);

    QPointer<QQuickItem> m_item;
    const QMetaObject &m_kind;
    QPointer<InheritedScope> m_scope;
    QVariant m_value;
    std::vector<QMetaObject::Connection> m_chain;
};

/// An item that hands `value` down to every item below it, however deep, without each level passing it on.
/// Kinds derived from it name it `tavoni::InheritedScope`: the QML type registrar finds a base only by its full name,
/// and without it QML tools see a kind as a bare object with no size or children.
class InheritedScope : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavoni::InheritedScopeAttached)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit InheritedScope(QQuickItem *parent = nullptr);

    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);

    /// The scope reading of `item`, made on first use.
    static InheritedScopeAttached *of(QObject *item);
    static InheritedScopeAttached *qmlAttachedProperties(QObject *object);

Q_SIGNALS:
    void valueChanged();

private:
    QVariant m_value;
};

} // namespace tavoni
