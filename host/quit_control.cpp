/*
 * Routes closing, quitting and the end of the session so that the recorder can finish before the
 * app exits. requestQuit() and endSession() mark a quit as under way and ask the recorder, whose
 * quitReady or quitFailed signal leads to onFinished(). That either closes and exits or, when an
 * ordinary quit failed, shows the error and lets the app go on.
 */
#include "host/quit_control.h"

#include "host/main_window.h"
#include "host/recording/native_recording.h"
#include "host/tray_port.h"
#include "platform/async/guard.h"

namespace tavoni::host {

namespace {

const QString quitControlTag = QStringLiteral("[quit] ");

} // namespace

QuitControl::QuitControl(MainWindow &window, Ports ports, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ports(std::move(ports))
    , m_tray(m_ports.tray)
{
    m_window.addCloseHook(this);
    NativeRecording *recorder = m_ports.recorder;
    connect(
        recorder, &NativeRecording::quitReady, this, async::guarded(quitControlTag, [this] { onFinished(true, {}); }));
    connect(recorder, &NativeRecording::quitFailed, this,
        async::guarded(quitControlTag, [this](const QString &text) { onFinished(false, text); }));
    connect(recorder, &NativeRecording::publicationApplied, this, async::guarded(quitControlTag, [this](bool active) {
        if (m_tray)
            m_tray->setTooltip(trayTooltip(active));
    }));

    TrayPort *tray = m_ports.tray;
    connect(tray, &TrayPort::openRequested, this, async::guarded(quitControlTag, [this] { m_window.bringToFront(); }));
    connect(tray, &TrayPort::quitRequested, this, async::guarded(quitControlTag, this, &QuitControl::requestQuit));
    connect(tray, &TrayPort::updateCheckRequested, this, async::guarded(quitControlTag, [this] {
        if (m_ports.checkForUpdates)
            m_ports.checkForUpdates();
    }));
}

bool QuitControl::onCloseRequested()
{
    // closeAndExit() closes the window itself, and that close must not be turned into hiding it in
    // the tray.
    if (m_quitting)
        return false;
    if (m_tray && m_tray->isAvailable()) {
        m_window.hide();
        return true;
    }
    if (m_ports.recorder->isActive()) {
        if (m_tray)
            m_tray->showNotice(QStringLiteral("녹음을 먼저 마친 뒤 앱을 종료해주세요."));
        return true;
    }
    return false;
}

void QuitControl::requestQuit()
{
    // Set before asking, since onFinished() ignores an answer that arrives while the flag is off.
    m_finishing = true;
    m_ports.recorder->requestQuit();
}

void QuitControl::endSession()
{
    // The placement is saved now: a hidden window is not saved on close.
    m_window.savePlacement();
    m_ending = true;
    m_finishing = true;
    m_ports.recorder->requestQuit();
}

void QuitControl::onFinished(bool succeeded, const QString &text)
{
    if (!m_finishing)
        return;
    // At the end of the session the app exits even when the recorder reports a failure.
    if (succeeded || m_ending) {
        closeAndExit();
        return;
    }
    // The quit is given up, so later recorder signals are ignored until a new request sets the
    // flag again.
    m_finishing = false;
    if (m_tray)
        m_tray->showError(text);
}

void QuitControl::closeAndExit()
{
    // Must be set before close(), so that onCloseRequested() already sees it.
    m_quitting = true;
    m_finishing = false;
    m_window.close();
    // A window in the tray is hidden, and closing a hidden window does not end the loop by itself.
    if (m_ports.exitApplication)
        m_ports.exitApplication();
}

} // namespace tavoni::host
