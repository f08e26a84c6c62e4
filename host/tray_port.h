#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace tavoni::host {

/// The tray icon with its menu, and the program's message boxes. The desktop one needs a tray host, which many
/// desktops and every headless run lack; the close and quit logic only sees this.
class TrayPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// The icon could be shown. Without it closing the window cannot mean hiding it.
    virtual bool isAvailable() const = 0;
    virtual void setTooltip(const QString &text) = 0;
    /// A note the user acknowledges with OK.
    virtual void showNotice(const QString &text) = 0;
    /// A failure the user acknowledges with OK, shown as an error.
    virtual void showError(const QString &text) = 0;

Q_SIGNALS:
    /// A left click or double click on the icon, or the menu's open item.
    void openRequested();
    void quitRequested();
    void updateCheckRequested();
};

enum class TrayCommand { Open, CheckForUpdates, SaveAndQuit };

struct TrayMenuItem
{
    TrayCommand command;
    QString text;
};

/// The menu as it is shown now: the update item only where an updater runs.
std::vector<TrayMenuItem> trayMenuItems(bool updaterInitialised);

/// The icon's tooltip while a session is or is not active.
QString trayTooltip(bool sessionActive);

} // namespace tavoni::host
