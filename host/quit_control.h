#pragma once

#include "host/close_hook.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace tavoni {
class NativeRecording;
}

namespace tavoni::host {

class MainWindow;
class TrayPort;

/// Decides what closing the window means while the recorder may hold a session, serves the tray, and runs the two
/// ways out: the user's save-and-quit, and the system ending the session (logout, shutdown, SIGTERM).
class QuitControl final : public QObject, public CloseHook
{
    Q_OBJECT
public:
    struct Ports
    {
        NativeRecording *recorder = nullptr;
        TrayPort *tray = nullptr;
        /// The tray's update item was chosen.
        std::function<void()> checkForUpdates;
        /// Ends the event loop; the window is closed by then.
        std::function<void()> exitApplication;
    };

    /// Adds itself as a close hook of `window`; the window and the recorder must outlive it. The tray may go first:
    /// the recorder's last drain at its teardown then only loses the tooltip.
    QuitControl(MainWindow &window, Ports ports, QObject *parent = nullptr);

    bool onCloseRequested() override;

    /// Save and quit: an active session is finished first; if that fails the user is told and the program stays.
    void requestQuit();
    /// The system is ending the session: finish what is recording, then end whether or not that worked.
    void endSession();

    bool isQuitting() const { return m_quitting; }

private:
    void onFinished(bool succeeded, const QString &text);
    void closeAndExit();

    MainWindow &m_window;
    Ports m_ports;
    QPointer<TrayPort> m_tray;
    bool m_quitting = false;
    bool m_ending = false;
    bool m_finishing = false;
};

} // namespace tavoni::host
