#pragma once

#include "platform/async/guard.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace subtopic_flash_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(SubtopicFlashKind)
/// Why a target is lit: a jump landed on it, or the user tapped it.
enum class SubtopicFlashKind {
    arrival,
    tap,
    // QML reads only keys that start upper-case.
    Arrival = arrival,
    Tap = tap
};
Q_ENUM_NS(SubtopicFlashKind)
} // namespace subtopic_flash_kind

using subtopic_flash_kind::SubtopicFlashKind;

/// The short highlight of one target of a reading list (a subtopic, a key point, a script section) after a jump
/// lands on it or the user taps it. Keys are any value in the owner's own key form, matched by equal value; a
/// target is lit while `key` equals its key, pressed while `pressedKey` does. Only the newest flash counts.
class SubtopicFlashState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The lit key; undefined while nothing is lit.
    Q_PROPERTY(QVariant key READ key NOTIFY changed)
    // QML reads the kind as int: Qt 6.4's compiled bindings fail on a property typed with the enum itself.
    Q_PROPERTY(int kind READ kindValue NOTIFY changed)
    /// The key shown pressed; only taps set it.
    Q_PROPERTY(QVariant pressedKey READ pressedKey NOTIFY changed)

public:
    explicit SubtopicFlashState(QObject *parent = nullptr);
    ~SubtopicFlashState() override;

    QVariant key() const { return m_key; }
    SubtopicFlashKind kind() const { return m_kind; }
    int kindValue() const { return int(m_kind); }
    QVariant pressedKey() const { return m_pressedKey; }

    /// Lights `key` at once in place of any earlier flash: off after 450 ms, and for a tap pressed for the first
    /// 200 ms.
    void trigger(const QVariant &key, SubtopicFlashKind kind);
    Q_INVOKABLE void trigger(const QVariant &key, int kind)
    {
        async::guard(QStringLiteral("[SubtopicFlash] "), [&] { trigger(key, SubtopicFlashKind(kind)); });
    }
    /// Stops both timers, so nothing changes any more; also done when the state goes.
    Q_INVOKABLE void dispose();

Q_SIGNALS:
    void changed();

private:
    void cancelTimers();

    QVariant m_key;
    SubtopicFlashKind m_kind = SubtopicFlashKind::arrival;
    QVariant m_pressedKey;
    // Ids of the process timer source; 0 while not running.
    quint64 m_clearTimer = 0;
    quint64 m_pressTimer = 0;
};

} // namespace tavoni
