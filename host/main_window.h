#pragma once

#include "host/close_hook.h"
#include "host/normal_geometry.h"
#include "host/placement.h"

#include <QQuickWindow>
#include <QTimer>

#include <vector>

namespace tavoni::host {

class PlacementStore;

/// The host's only top-level window. It stays hidden until the app has put its root item in, remembers its
/// placement across runs, and offers each close request to the close hooks before it closes.
class MainWindow : public QQuickWindow
{
    Q_OBJECT
public:
    /// `store` must outlive the window.
    explicit MainWindow(PlacementStore &store, QWindow *parent = nullptr);
    ~MainWindow() override;

    /// Asked on each close request in the order added. The hook must outlive the window.
    void addCloseHook(CloseHook *hook);

    /// Places the window before it is first shown. Where the window system ignores positions only the size is
    /// applied.
    void applyPlacement(const Placement &placement, bool positionsHonoured);

    /// A second start asked for the app: brings the window back from hidden or minimised, raises and focuses it,
    /// with the activation token that start was given where the window system wants one.
    void bringToFront(const QString &activationToken = {});

    /// Writes the placement record, unless the window is hidden (a window in the tray keeps its last record).
    void savePlacement();

    bool isRevealed() const { return m_revealed; }
    bool hasDrawnFirstFrame() const { return m_firstFrameDrawn; }

Q_SIGNALS:
    /// The first frame reached the screen; the updater starts from here.
    void firstFrameDrawn();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void reveal();
    void trackScreen(QScreen *screen);
    void updateMinimumSize();
    void settleGeometry();

    PlacementStore &m_store;
    std::vector<CloseHook *> m_closeHooks;
    NormalGeometry m_normalGeometry;
    bool m_startMaximised = false;
    bool m_revealed = false;
    bool m_firstFrameDrawn = false;
    QMetaObject::Connection m_screenConnection;
    QTimer m_settleTimer;
};

} // namespace tavoni::host
