/*
 * Wires the native services together: the tray is made from the updater bridge and the recorder is
 * given pointers to the power and updater members, so both must be declared before it.
 */
#include "host/host_services.h"

namespace tavoni::host {

HostServices::HostServices(Parts parts)
    : m_power(parts.powerBus)
    , m_updater(m_updaterLibrary, UpdaterSettings::ofThisBuild())
    , m_tray(parts.makeTray(m_updater))
    , m_recorder(parts.hostEnd,
          { .backend = &parts.soundServer,
              .power = &m_power,
              .updaterBusy = &m_updater,
              .hasEncoder = std::move(parts.hasEncoder) })
    , m_audioExtract(parts.hostEnd)
    , m_pdfInfo(parts.hostEnd)
    , m_links(parts.hostEnd, std::move(parts.firstAppLink))
{
}

HostServices::~HostServices() = default;

} // namespace tavoni::host
