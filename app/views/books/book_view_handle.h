#pragma once

#include "app/providers/book/book_view_provider.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// A book screen's hold on its book's navigation: while it exists the visit lives, and QML reads the screen state
/// from `view`.
class BookViewHandle : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY viewChanged)
    /// Null outside a run or before the book id is set.
    Q_PROPERTY(tavoni::BookViewNotifier *view READ view NOTIFY viewChanged)

public:
    explicit BookViewHandle(QObject *parent = nullptr);

    QString bookId() const { return m_bookId; }
    void setBookId(const QString &bookId);
    BookViewNotifier *view() const { return m_view.get(); }

    /// True once per visit, for the first tab that is drawn.
    Q_INVOKABLE bool claimOpened();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void viewChanged();

private:
    void bind();

    QString m_bookId;
    bool m_complete = false;
    state::Listener<BookViewNotifier> m_view;
};

} // namespace tavoni
