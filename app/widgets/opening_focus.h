#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tavoni {

/// Puts the keyboard focus into the first field the user can type in under `scope` once the form is made, so an
/// editor opens ready for typing. The field is looked for in layout order after the form has been laid out; a
/// form without such a field leaves the focus where it is.
class OpeningFocus : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged)

public:
    explicit OpeningFocus(QObject *parent = nullptr);

    QQuickItem *scope() const { return m_scope; }
    void setScope(QQuickItem *scope);

    void classBegin() override { }
    void componentComplete() override;

    /// The first field under `scope`, in layout order, that is shown, enabled and editable; null when none is.
    static QQuickItem *firstField(QQuickItem *scope);

Q_SIGNALS:
    void scopeChanged();

private:
    void focusFirstField();

    QPointer<QQuickItem> m_scope;
};

} // namespace tavoni
