/*
 * Shows the tray icon and its menu and turns clicks into TrayPort's signals, leaving the action
 * itself to whoever is connected. The constructor either sets up the icon completely or, without a
 * system tray, leaves it null, and the other methods allow for that. The menu is refilled from
 * trayMenuItems each time it opens. Message boxes do not depend on the icon.
 */
#include "host/system_tray.h"

#include "platform/async/guard.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace tavoni::host {

namespace {

const QString systemTrayTag = QStringLiteral("[tray] ");
const QString caption = QStringLiteral("Tavoni");

} // namespace

std::vector<TrayMenuItem> trayMenuItems(bool updaterInitialised)
{
    std::vector<TrayMenuItem> items { { TrayCommand::Open, QStringLiteral("Tavoni 열기") } };
    if (updaterInitialised)
        items.push_back({ TrayCommand::CheckForUpdates, QStringLiteral("업데이트 확인…") });
    items.push_back({ TrayCommand::SaveAndQuit, QStringLiteral("녹음 저장 후 종료") });
    return items;
}

QString trayTooltip(bool sessionActive)
{
    return sessionActive ? QStringLiteral("Tavoni — 녹음 진행 중") : QStringLiteral("Tavoni");
}

SystemTray::SystemTray(std::function<bool()> updaterInitialised, QObject *parent)
    : TrayPort(parent)
    , m_updaterInitialised(std::move(updaterInitialised))
    , m_menu(std::make_unique<QMenu>())
{
    // Leaves m_icon null and m_available false, so tooltips are ignored while notices and errors
    // still appear.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_icon->setToolTip(trayTooltip(false));
    // The icon does not take ownership of the menu; m_menu keeps it alive.
    m_icon->setContextMenu(m_menu.get());
    // Built when it opens, so the update item follows the updater as it stands then.
    connect(m_menu.get(), &QMenu::aboutToShow, this, async::guarded(systemTrayTag, this, &SystemTray::rebuildMenu));
    // Filled once up front, because aboutToShow comes only with an opening and the menu would be
    // empty until then.
    rebuildMenu();
    connect(m_icon, &QSystemTrayIcon::activated, this,
        async::guarded(systemTrayTag, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons, such as the right click that brings up the context menu, must not
            // open the window.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                Q_EMIT openRequested();
        }));
    m_icon->show();
    m_available = true;
}

SystemTray::~SystemTray()
{
    // The icon is a child object, deleted only after m_menu is gone, so it leaves the tray before
    // its menu is destroyed.
    if (m_icon)
        m_icon->hide();
}

void SystemTray::rebuildMenu()
{
    // Also deletes the old actions, which the menu owns, and their connections with them;
    // otherwise every opening would add the items again.
    m_menu->clear();
    // An empty function counts as no updater; calling it would throw.
    for (const TrayMenuItem &item : trayMenuItems(m_updaterInitialised && m_updaterInitialised())) {
        QAction *action = m_menu->addAction(item.text);
        // Copied for the lambda, because the item list is gone by the time of a click.
        const TrayCommand command = item.command;
        connect(action, &QAction::triggered, this, async::guarded(systemTrayTag, [this, command] {
            switch (command) {
            case TrayCommand::Open:
                Q_EMIT openRequested();
                break;
            case TrayCommand::CheckForUpdates:
                Q_EMIT updateCheckRequested();
                break;
            case TrayCommand::SaveAndQuit:
                Q_EMIT quitRequested();
                break;
            }
        }));
    }
}

void SystemTray::setTooltip(const QString &text)
{
    if (m_icon)
        m_icon->setToolTip(text);
}

void SystemTray::showNotice(const QString &text)
{
    QMessageBox::information(nullptr, caption, text, QMessageBox::Ok);
}

void SystemTray::showError(const QString &text)
{
    QMessageBox::critical(nullptr, caption, text, QMessageBox::Ok);
}

} // namespace tavoni::host
