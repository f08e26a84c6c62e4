#pragma once

#include "platform/async/guard.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

// A modal surface of the kit closes with a value, or with none (an invalid QVariant) when the barrier, Escape or
// a closing action without a value took it away. These turn that value into what each question answers.

/// The answer of a yes/no or destructive question: only an explicit confirmation is true; cancelling and every
/// kind of dismissal are false.
bool confirmAnswer(const QVariant &closedWith);

/// The answer of a text question: the entered text without surrounding white space, or none when it was
/// cancelled, dismissed or left blank.
std::optional<QString> textInputAnswer(const QVariant &closedWith);

/// A text question may be submitted only while its text holds more than white space.
bool canSubmitText(const QString &text);

/// The text rules as the text question's dialog reads them, so QML and C++ trim alike.
class DialogAnswers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool canSubmit(const QString &text) const
    {
        return async::guard(QStringLiteral("[Dialog] "), [&] { return canSubmitText(text); });
    }
    Q_INVOKABLE QString trimmed(const QString &text) const
    {
        return async::guard(QStringLiteral("[Dialog] "), [&] { return text.trimmed(); });
    }
};

} // namespace tavoni
