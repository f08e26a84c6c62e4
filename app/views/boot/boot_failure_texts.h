#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The boot-failure screen's texts as QML reads them: the same ones the plain screen draws when QML cannot load.
class BootFailureTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    explicit BootFailureTexts(QObject *parent = nullptr);

    QString title() const;
    /// The three lines of the body, naming `supportEmail`.
    Q_INVOKABLE QString body(const QString &supportEmail) const;
};

} // namespace tavoni
