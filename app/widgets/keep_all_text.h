#pragma once

#include "platform/async/guard.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// `keepAll` for the text views: Korean words keep their syllables on one line.
QString keepAllBreaks(const QString &text);

/// `keepAllBreaks` for QML: `KeepAllBreaks.of(title)`.
class KeepAllBreaks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString of(const QString &text) const
    {
        return async::guard(QStringLiteral("[KeepAll] "), [&] { return keepAllBreaks(text); });
    }
};

} // namespace tavoni
