/*
 * Holds one highlight at a time: a trigger replaces the keys at once, and timers then clear the
 * lit key and, for a tap, the pressed key. Both timers belong to the newest trigger, because
 * starting a flash first cancels the earlier ones.
 */
#include "app/views/detail/tabs/subtopic_flash_state.h"

#include "platform/async/guard.h"
#include "platform/async/timers.h"

#include <chrono>

namespace tavoni {

namespace {

const QString subtopicFlashStateTag = QStringLiteral("[SubtopicFlash] ");

constexpr std::chrono::milliseconds litFor { 450 };
constexpr std::chrono::milliseconds pressedFor { 200 };

} // namespace

SubtopicFlashState::SubtopicFlashState(QObject *parent)
    : QObject(parent)
{
}

SubtopicFlashState::~SubtopicFlashState()
{
    cancelTimers();
}

void SubtopicFlashState::trigger(const QVariant &key, SubtopicFlashKind kind)
{
    // A timer left from the previous flash would clear the new key early.
    cancelTimers();
    m_key = key;
    m_kind = kind;
    // An arrival also resets a pressed key left by a tap whose timer was just cancelled.
    m_pressedKey = kind == SubtopicFlashKind::tap ? key : QVariant();
    Q_EMIT changed();

    m_clearTimer = async::timers().start(litFor, [this] {
        // The timer has fired, so its id is forgotten and never cancelled later.
        m_clearTimer = 0;
        m_key = QVariant();
        Q_EMIT changed();
    });
    if (kind == SubtopicFlashKind::tap) {
        m_pressTimer = async::timers().start(pressedFor, [this] {
            m_pressTimer = 0;
            m_pressedKey = QVariant();
            Q_EMIT changed();
        });
    }
}

void SubtopicFlashState::dispose()
{
    async::guard(subtopicFlashStateTag, [&] { cancelTimers(); });
}

void SubtopicFlashState::cancelTimers()
{
    if (m_clearTimer)
        async::timers().cancel(m_clearTimer);
    if (m_pressTimer)
        async::timers().cancel(m_pressTimer);
    m_clearTimer = 0;
    m_pressTimer = 0;
}

} // namespace tavoni
