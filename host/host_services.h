#pragma once

#include "host/links_plugin.h"
#include "host/logind_power.h"
#include "host/media/audio_extract.h"
#include "host/media/pdf_info.h"
#include "host/recording/native_recording.h"
#include "host/tray_port.h"
#include "host/updater.h"
#include "host/updater_bridge.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavoni::host {

/// The program's native services, held as members in the order their teardown needs: members go in reverse, so
/// the channels' plugins go first, then the recorder, whose last drain at its teardown still reaches the tray (and
/// through the quit control sets its tooltip), then the tray, the updater and the power requests. The sound server
/// is handed in and must outlive this.
class HostServices
{
public:
    struct Parts
    {
        channels::Messenger &hostEnd;
        AudioBackend &soundServer;
        /// The system bus for the power requests; a bus that is not connected asks for nothing.
        QDBusConnection powerBus;
        /// Makes the tray, which asks the updater whether its update item shows.
        std::function<std::unique_ptr<TrayPort>(const UpdaterBridge &updater)> makeTray;
        /// Whether the media libraries have an encoder (see `RecorderEnvironment::hasEncoder`).
        std::function<bool(const std::string &name)> hasEncoder {};
        std::optional<QString> firstAppLink {};
    };

    explicit HostServices(Parts parts);
    ~HostServices();

    HostServices(const HostServices &) = delete;
    HostServices &operator=(const HostServices &) = delete;

    LogindPower &power() { return m_power; }
    UpdaterBridge &updater() { return m_updater; }
    TrayPort &tray() { return *m_tray; }
    NativeRecording &recorder() { return m_recorder; }
    LinksPlugin &links() { return m_links; }

private:
    LogindPower m_power;
    NullUpdater m_updaterLibrary;
    UpdaterBridge m_updater;
    std::unique_ptr<TrayPort> m_tray;
    NativeRecording m_recorder;
    AudioExtract m_audioExtract;
    PdfInfo m_pdfInfo;
    LinksPlugin m_links;
};

} // namespace tavoni::host
