#pragma once

#include "host/tray_port.h"

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tavoni::host {

/// The desktop's tray icon and message boxes (Qt Widgets; needs a QApplication).
class SystemTray final : public TrayPort
{
    Q_OBJECT
public:
    /// `updaterInitialised` is asked each time the menu opens.
    explicit SystemTray(std::function<bool()> updaterInitialised, QObject *parent = nullptr);
    ~SystemTray() override;

    bool isAvailable() const override { return m_available; }
    void setTooltip(const QString &text) override;
    void showNotice(const QString &text) override;
    void showError(const QString &text) override;

private:
    void rebuildMenu();

    std::function<bool()> m_updaterInitialised;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
    bool m_available = false;
};

} // namespace tavoni::host
