/*
 * Backs the settings screen: it takes a set of callables, builds the account and storage objects
 * on top of them and turns the screen's item presses into calls. The parts arrive through start,
 * either from the constructor or from componentComplete. Until then account and storage are null
 * and the item actions do nothing. Whether updates are supported is asked once from start, and the
 * answer also gates checkForUpdates.
 */
#include "app/views/settings/settings_controller.h"

#include "app/views/settings/settings_texts.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/router/route_page.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString settingsControllerTag = QStringLiteral("[Settings] ");

} // namespace

SettingsController::SettingsController(QObject *parent)
    : QObject(parent)
{
}

SettingsController::SettingsController(SettingsScreenParts parts, QObject *parent)
    : QObject(parent)
{
    start(std::move(parts));
}

SettingsController::~SettingsController() = default;

void SettingsController::componentComplete()
{
    async::guard(settingsControllerTag, [&] {
        // Parts given to the constructor are kept; starting again would replace the parts the two
        // child objects refer to.
        if (m_parts)
            return;
        state::Container *run = state::containerServing(this);
        if (!run)
            return;
        start(run->read(settingsPartsProvider)->get()->make(*this));
    });
}

void SettingsController::start(SettingsScreenParts parts)
{
    // The order matters: both child objects take a reference to *m_parts, so the parts must sit at
    // their final address first, and partsChanged may go out only when both pointers are set.
    m_parts = std::make_unique<SettingsScreenParts>(std::move(parts));
    m_account = new SettingsAccountFlows(*m_parts, this);
    m_storage = new StorageSettingsModel(*m_parts, this);
    Q_EMIT partsChanged();
    m_storage->load();
    async::spawn(askUpdateSupport(this), settingsControllerTag);
}

QCoro::Task<void> SettingsController::askUpdateSupport(QPointer<SettingsController> self)
{
    bool supported = false;
    try {
        QCoro::Task<bool> asking = self->m_parts->updateSupported();
        supported = co_await std::move(asking);
    } catch (...) {
        // A host that cannot say has no updater to offer.
        log::write(settingsControllerTag + QStringLiteral("업데이트 지원 확인 실패: ")
            + async::describeFailure(std::current_exception()));
    }
    // The property starts as false, so a "no" and a failed question both end here without a
    // signal.
    if (!self || supported == self->m_updateSupported)
        co_return;
    self->m_updateSupported = supported;
    Q_EMIT self->updateSupportedChanged();
}

router::RoutePage *SettingsController::route() const
{
    return m_route;
}

void SettingsController::setRoute(router::RoutePage *route)
{
    async::guard(settingsControllerTag, [&] {
        if (route == m_route)
            return;
        m_route = route;
        Q_EMIT routeChanged();
    });
}

void SettingsController::setDeletionScheduledAt(std::optional<time::Instant> at)
{
    const QString banner = at ? settings_texts::deletionBanner(*at) : QString();
    // Compares the sentences, not the instants: two times that read the same in the banner cause
    // one signal. Without an instant the banner becomes empty.
    if (banner == m_deletionBanner)
        return;
    m_deletionBanner = banner;
    Q_EMIT deletionChanged();
}

QString SettingsController::versionLine() const
{
    return settings_texts::versionLine(m_parts ? m_parts->version : std::nullopt);
}

void SettingsController::openReadingScale()
{
    async::guard(settingsControllerTag, [&] {
        if (m_parts)
            m_parts->showReadingScale();
    });
}

void SettingsController::openHelpChat()
{
    async::guard(settingsControllerTag, [&] {
        if (!m_parts)
            return;
        // StrictMode refuses a malformed address instead of repairing it. A relative one such as
        // "help/chat" can be valid but has no scheme to open, hence the second test. If any of the
        // three conditions fails, the support address is shown instead.
        const QUrl url(m_parts->helpChatUrl, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative() && m_parts->openExternal(url))
            return;
        m_parts->snack(settings_texts::helpChatFallback(m_parts->supportEmail));
    });
}

void SettingsController::replayTutorial()
{
    async::guard(settingsControllerTag, [&] {
        if (m_parts)
            async::spawn(runTour(this), settingsControllerTag);
    });
}

QCoro::Task<void> SettingsController::runTour(QPointer<SettingsController> self)
{
    const auto push = self->m_parts->push;
    const auto snack = self->m_parts->snack;
    const QPointer<SettingsController> screen = self;
    // The settings screen offers only the recording as the way out of the tour.
    QCoro::Task<IntroTourResult> touring
        = self->m_parts->startTour(IntroTourRequest { .exits = { IntroTourExit::record } },
            [screen]() -> QCoro::Task<bool> { co_return bool(screen); });
    const IntroTourResult result = co_await std::move(touring);
    if (!self)
        co_return;
    // A tour that did not start gets a note, and one left through the recording exit goes to that
    // page. With any other ending the user stays on the settings.
    if (!result.started)
        snack(settings_texts::samplePreparing);
    else if (result.exit == IntroTourExit::record)
        push(QStringLiteral("/recording"));
}

void SettingsController::checkForUpdates()
{
    async::guard(settingsControllerTag, [&] {
        if (m_parts && m_updateSupported)
            m_parts->checkForUpdates();
    });
}

void SettingsController::openLegal(const QString &type)
{
    async::guard(settingsControllerTag, [&] {
        // Encoding keeps the type within one path segment: "terms" gives "/legal/terms", while
        // "a/b" would give "/legal/a%2Fb" and not a deeper path.
        if (m_parts)
            m_parts->push(QStringLiteral("/legal/") + QString::fromLatin1(QUrl::toPercentEncoding(type)));
    });
}

} // namespace tavoni
