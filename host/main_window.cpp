#include "host/main_window.h"

#include "host/activation_token.h"
#include "host/placement_store.h"
#include "host/screens.h"
#include "platform/async/guard.h"
#include "platform/log/timing_mark.h"

#include <QCloseEvent>
#include <QQuickItem>
#include <QScreen>

namespace tavoni::host {

namespace {

const QString mainWindowTag = QStringLiteral("[host] ");

} // namespace

MainWindow::MainWindow(PlacementStore &store, QWindow *parent)
    : QQuickWindow(parent)
    , m_store(store)
{
    setTitle(QStringLiteral("Tavoni"));

    // A hidden window renders nothing, so the first frame cannot be the cue to show it: the app's root item is.
    connect(contentItem(), &QQuickItem::childrenChanged, this, async::guarded(mainWindowTag, [this] {
        if (!contentItem()->childItems().isEmpty())
            reveal();
    }));
    // Emitted on the render thread; the connection queues it to this thread.
    connect(this, &QQuickWindow::frameSwapped, this,
        async::guarded(mainWindowTag,
            [this] {
                m_firstFrameDrawn = true;
                log::mark(QStringLiteral("host: first frame drawn"));
                Q_EMIT firstFrameDrawn();
            }),
        Qt::SingleShotConnection);

    // A window manager may report the maximised size a moment before the maximised state; a normal geometry is
    // only believed once the events of one change have settled.
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(std::chrono::milliseconds(100));
    connect(&m_settleTimer, &QTimer::timeout, this, async::guarded(mainWindowTag, this, &MainWindow::settleGeometry));
    const auto onGeometry = async::guarded(mainWindowTag, [this] {
        m_normalGeometry.onGeometryChanged(toRect(geometry()), windowStates());
        m_settleTimer.start();
    });
    connect(this, &QWindow::xChanged, this, onGeometry);
    connect(this, &QWindow::yChanged, this, onGeometry);
    connect(this, &QWindow::widthChanged, this, onGeometry);
    connect(this, &QWindow::heightChanged, this, onGeometry);
    connect(this, &QWindow::windowStateChanged, this,
        async::guarded(mainWindowTag, [this] { m_normalGeometry.onStatesChanged(windowStates()); }));

    connect(this, &QWindow::screenChanged, this, async::guarded(mainWindowTag, this, &MainWindow::trackScreen));
    trackScreen(screen());
}

MainWindow::~MainWindow()
{
    // The base class still emits while it tears the items and the window down; nothing here may react then.
    disconnect(contentItem(), nullptr, this, nullptr);
    disconnect(this, nullptr, this, nullptr);
    disconnect(m_screenConnection);
}

void MainWindow::addCloseHook(CloseHook *hook)
{
    m_closeHooks.push_back(hook);
}

void MainWindow::applyPlacement(const Placement &placement, bool positionsHonoured)
{
    const QRect rect = toQRect(placement.rect);
    if (positionsHonoured)
        setGeometry(rect);
    else
        resize(rect.size());
    m_normalGeometry.reset(toRect(geometry()), placement.maximised);
    m_startMaximised = placement.maximised;
}

void MainWindow::reveal()
{
    if (m_revealed)
        return;
    m_revealed = true;
    if (m_startMaximised)
        showMaximized();
    else
        show();
}

void MainWindow::bringToFront(const QString &activationToken)
{
    reveal();
    if (windowStates() & Qt::WindowMinimized)
        setWindowStates(windowStates() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    raise();
    activateWithToken(*this, activationToken);
}

void MainWindow::settleGeometry()
{
    m_normalGeometry.settle(windowStates());
}

void MainWindow::savePlacement()
{
    if (!isVisible())
        return;
    settleGeometry();
    const auto record = placementToSave(m_normalGeometry.normal(), m_normalGeometry.maximised(), currentMonitors());
    if (record)
        m_store.save(encodePlacement(*record));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Saved before any hook decides: a hook may hide the window, and a hidden window is not saved.
    savePlacement();
    // A hook that fails holds nothing back: the window closes as if it had said nothing.
    for (CloseHook *hook : m_closeHooks) {
        if (async::guard(mainWindowTag, [hook] { return hook->onCloseRequested(); })) {
            event->ignore();
            return;
        }
    }
    QQuickWindow::closeEvent(event);
}

void MainWindow::trackScreen(QScreen *screen)
{
    disconnect(m_screenConnection);
    if (screen)
        m_screenConnection = connect(screen, &QScreen::availableGeometryChanged, this,
            async::guarded(mainWindowTag, this, &MainWindow::updateMinimumSize));
    updateMinimumSize();
}

void MainWindow::updateMinimumSize()
{
    const QScreen *current = screen();
    if (!current)
        return;
    const Rect minimum = minimumClientSize(toRect(current->availableGeometry()));
    setMinimumSize(QSize(int(minimum.width()), int(minimum.height())));
}

} // namespace tavoni::host
