#pragma once

#include <QQuickPaintedItem>
#include <QString>

namespace tavoni {

/// The boot-failure screen's title.
QString bootFailureTitle();
/// The boot-failure screen's three lines: what to do, whom to ask (`supportEmail`), and what a removal would lose.
QString bootFailureBody(const QString &supportEmail);

/// The boot-failure message drawn without QML, for when the QML screen itself cannot load (a broken install):
/// the same title and body, centred on white, filling the item it is put into.
class PlainBootFailure : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)

public:
    explicit PlainBootFailure(const QString &supportEmail, QQuickItem *parent = nullptr);

    QString title() const { return bootFailureTitle(); }
    QString body() const { return m_body; }

    void paint(QPainter *painter) override;

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void fillParent();

    QString m_body;
};

} // namespace tavoni
