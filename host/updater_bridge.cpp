/*
 * Connects the updater library to the app's channel, a periodic timer and the program's quit path.
 * start() serves the channel first and then configures the updater, and m_initialised opens the
 * checks only once init() has returned. The flags are atomic because the updater may ask its
 * questions on its own threads, while the quit itself is posted to the bridge's thread. stop()
 * ends what depends on the window, and shutdown() cleans up the library afterwards.
 */
#include "host/updater_bridge.h"

#include "platform/async/guard.h"

namespace tavoni::host {

namespace {

const QString updaterBridgeTag = QStringLiteral("[updater] ");

} // namespace

UpdaterSettings UpdaterSettings::ofThisBuild()
{
    // The macros must expand to string literals, as QStringLiteral takes nothing else.
    return { QStringLiteral(TAVONI_UPDATE_PUBLIC_KEY), QStringLiteral(TAVONI_UPDATE_WEB_HOST), QStringLiteral("1.7.4"),
        QStringLiteral("104") };
}

UpdaterBridge::UpdaterBridge(Updater &updater, UpdaterSettings settings, QObject *parent)
    : QObject(parent)
    , m_updater(updater)
    , m_settings(std::move(settings))
{
    // Only sets the period; start() sets the timer going, so the first tick comes 12 hours after
    // that.
    m_timer.setInterval(kCheckPeriod);
    connect(&m_timer, &QTimer::timeout, this, async::guarded(updaterBridgeTag, this, &UpdaterBridge::onTimer));
}

UpdaterBridge::~UpdaterBridge()
{
    stop();
}

void UpdaterBridge::start(channels::Messenger &hostEnd, const QStringList &arguments, std::function<void()> saveAndQuit)
{
    if (m_channel)
        m_channel->setMethodCallHandler({});
    // Served before the key is tried, so "isSupported" can answer false where no updater runs.
    m_channel.emplace(hostEnd, QString::fromLatin1(kAppUpdateChannel));
    m_channel->setMethodCallHandler([this](const channels::MethodCall &call, channels::MethodResult result) {
        onMethodCall(call, std::move(result));
    });
    if (m_initialised.load())
        return;
    m_saveAndQuit = std::move(saveAndQuit);
    m_windowKnown = true;

    // A refused key leaves m_initialised false, which turns checkInteractive() and onTimer() into
    // no-ops.
    if (!m_updater.setPublicKey(m_settings.publicKey))
        return;
    const bool staging = arguments.contains(QStringLiteral("--update-feed=staging"));
    const QString feedPath = staging ? QStringLiteral("/download/appcast-windows-staging.xml")
                                     : QStringLiteral("/download/appcast-windows.xml");
    m_updater.setFeed(QStringLiteral("https://") + m_settings.webHost + feedPath);
    m_updater.setAppDetails(QStringLiteral("Tavoni"), QStringLiteral("Tavoni"), m_settings.version);
    m_updater.setBuild(m_settings.build);
    const bool now = arguments.contains(QStringLiteral("--update-now"));
    // With "--update-now" the one check below installs what it finds, so neither the automatic
    // checks nor the timer run beside it.
    m_updater.setAutomaticChecks(!now);
    // Both callbacks are in place before init(), after which the library may use them.
    m_updater.setCanShutdown([this] { return canShutdown(); });
    m_updater.setShutdownRequest([this] { requestShutdown(); });
    m_updater.init();
    m_initialised = true;
    if (now)
        m_updater.checkWithUiAndInstall();
    else
        m_timer.start();
}

void UpdaterBridge::stop()
{
    m_timer.stop();
    // Also disarms a quit that is already posted but has not run yet.
    m_windowKnown = false;
    if (m_channel) {
        m_channel->setMethodCallHandler({});
        m_channel.reset();
    }
}

void UpdaterBridge::shutdown()
{
    m_timer.stop();
    // The exchange lets cleanup() run once per initialisation: a second call, or one without an
    // updater, does nothing.
    if (m_initialised.exchange(false))
        m_updater.cleanup();
}

void UpdaterBridge::setBusy(bool busy)
{
    m_busy = busy;
}

void UpdaterBridge::checkInteractive()
{
    if (m_initialised.load())
        m_updater.checkWithUi();
}

void UpdaterBridge::requestShutdown()
{
    if (!m_windowKnown.load())
        return;
    // The updater asks on a thread of its own; the quit runs on ours.
    QMetaObject::invokeMethod(this,
        async::guarded(updaterBridgeTag,
            [this] {
                // Asked again here, because stop() may have run between the posting and this call.
                if (m_windowKnown.load() && m_saveAndQuit)
                    m_saveAndQuit();
            }),
        Qt::QueuedConnection);
}

void UpdaterBridge::onTimer()
{
    // A tick during a recording is skipped, not caught up later.
    if (m_initialised.load() && !m_busy.load())
        m_updater.checkSilently();
}

void UpdaterBridge::onMethodCall(const channels::MethodCall &call, channels::MethodResult result)
{
    if (call.method == QLatin1String("isSupported")) {
        result.success(channels::EncodableValue(m_initialised.load()));
    } else if (call.method == QLatin1String("checkForUpdates")) {
        checkInteractive();
        // Reports only that the call was taken, even when no updater runs; the check's outcome is
        // not returned.
        result.success();
    } else {
        result.notImplemented();
    }
}

} // namespace tavoni::host
