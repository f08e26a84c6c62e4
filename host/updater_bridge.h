#pragma once

#include "host/recording/recorder_ports.h"
#include "host/updater.h"
#include "platform/channels/method_channel.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace tavoni::host {

inline constexpr const char *kAppUpdateChannel = "com.tavoni.app/app_update";

/// What a release hands the updater.
struct UpdaterSettings
{
    /// Base64 of the 32-byte update-signing key.
    QString publicKey;
    /// The web host both feeds are read from.
    QString webHost;
    QString version;
    QString build;

    /// The build's own settings.
    static UpdaterSettings ofThisBuild();
};

/// Drives the updater from the first frame on, serves "com.tavoni.app/app_update", checks quietly every 12 hours
/// unless a recording runs, and turns the updater's wish to end the program into the save-and-quit path.
class UpdaterBridge final : public QObject, public UpdaterBusy
{
    Q_OBJECT
public:
    static constexpr std::chrono::hours kCheckPeriod { 12 };

    /// `updater` must outlive the bridge.
    UpdaterBridge(Updater &updater, UpdaterSettings settings, QObject *parent = nullptr);
    ~UpdaterBridge() override;

    /// From the first frame: serves the channel and, once per run, sets the updater up. `saveAndQuit` is posted
    /// when the updater asks the program to end, as long as the window is there.
    void start(channels::Messenger &hostEnd, const QStringList &arguments, std::function<void()> saveAndQuit);
    /// The window goes: no timer, no quit requests, no channel. The updater stays initialised.
    void stop();
    /// After the event loop: lets the updater clean up.
    void shutdown();

    /// Any thread.
    void setBusy(bool busy) override;
    bool isInitialised() const { return m_initialised.load(); }
    void checkInteractive();
    /// The updater's questions; any thread.
    bool canShutdown() const { return !m_busy.load(); }
    void requestShutdown();

    bool isTimerRunning() const { return m_timer.isActive(); }
    /// The timer's tick.
    void onTimer();

private:
    void onMethodCall(const channels::MethodCall &call, channels::MethodResult result);

    Updater &m_updater;
    UpdaterSettings m_settings;
    std::atomic<bool> m_initialised { false };
    std::atomic<bool> m_busy { false };
    std::atomic<bool> m_windowKnown { false };
    std::function<void()> m_saveAndQuit;
    std::optional<channels::MethodChannel> m_channel;
    QTimer m_timer;
};

} // namespace tavoni::host
