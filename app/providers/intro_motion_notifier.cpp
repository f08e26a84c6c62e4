#include "app/providers/intro_motion_notifier.h"

#include "app/navigation/intro_motion_suppression.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString introMotionNotifierTag = QStringLiteral("[IntroMotionNotifier] ");

const QString introMotionSeenKey = QStringLiteral("intro_motion_seen_v1");

} // namespace

IntroMotionNotifier::IntroMotionNotifier(prefs::Preferences *preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    // Anything but a stored true, a value of another type included, leaves the intro due.
    if (m_preferences)
        m_due = m_preferences->getBool(introMotionSeenKey) != std::optional<bool>(true);
}

void IntroMotionNotifier::markSeen()
{
    async::guard(introMotionNotifierTag, [&] {
        // Hidden before the write, so the layer goes in the same frame whatever the disk does.
        setDue(false);
        if (m_preferences && !m_preferences->setBool(introMotionSeenKey, true))
            log::write(QStringLiteral("[Intro] 봤음 남기기 실패: 설정 파일에 쓰지 못했어요"));
    });
}

void IntroMotionNotifier::setDue(bool due)
{
    if (m_due == due)
        return;
    m_due = due;
    Q_EMIT dueChanged();
}

const state::Provider<IntroMotionNotifier> introMotionProvider { QStringLiteral("introMotion"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new IntroMotionNotifier(nullptr); } };

bool introMotionOnScreen(state::Container &container)
{
    return container.read(introMotionProvider)->due() && !container.read(introMotionSuppressionProvider)->suppressed();
}

} // namespace tavoni
