#pragma once

#include "platform/async/future.h"
#include "platform/async/timers.h"

#include "platform/state/provider.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// Why a snack bar left the screen.
enum class SnackBarClosedReason { action, dismiss, hide, timeout };

class SnackBarHost;

/// A handle on one shown snack bar: when and why it closed, and a way to close it early.
class SnackBarController
{
public:
    /// Completes once, when the bar leaves the screen.
    async::Future<SnackBarClosedReason> closed() const { return m_closed; }
    /// Takes the bar away (reason hide) if it is still on screen.
    void close() const;

private:
    friend class SnackBarHost;
    SnackBarController(QPointer<SnackBarHost> host, quint64 id, async::Future<SnackBarClosedReason> closed)
        : m_host(std::move(host))
        , m_id(id)
        , m_closed(std::move(closed))
    {
    }

    QPointer<SnackBarHost> m_host;
    quint64 m_id;
    async::Future<SnackBarClosedReason> m_closed;
};

/// Shows one snack bar at a time: a new bar replaces the one on screen, a queued one waits for it to leave. The root
/// view draws what it holds.
class SnackBarHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ visible NOTIFY barChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY barChanged)
    Q_PROPERTY(QString message READ message NOTIFY barChanged)
    /// The action's label; empty when the bar has no action.
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY barChanged)
    /// How much of the window's bottom the bar on screen covers, its margin included; 0 while none shows. The view
    /// that draws the bar sets it; screens keep their fields clear of it.
    Q_PROPERTY(double coveredHeight READ coveredHeight WRITE setCoveredHeight NOTIFY coveredHeightChanged)

public:
    enum class Kind { Error, Success };
    Q_ENUM(Kind)

    /// What to show. A bar with an action stays until its action is pressed or it is dismissed; any other bar
    /// goes after `duration`.
    struct Bar
    {
        Kind kind = Kind::Error;
        QString message;
        std::optional<QString> actionLabel;
        std::function<void()> onAction;
        time::Micros duration { 4'000'000 };
    };

    /// Not default-constructible, so QML takes the one instance from `create` instead of making its own.
    explicit SnackBarHost(QObject *parent);
    ~SnackBarHost() override;

    /// QML's instance: the one in the container serving `engine`.
    static SnackBarHost *create(QQmlEngine *engine, QJSEngine *);
    /// The host of the run `context` belongs to (see `state::containerServing`), or null.
    static SnackBarHost *of(const QObject *context);

    /// Takes away the bar on screen (reason hide), then shows `bar`.
    SnackBarController show(Bar bar);
    /// Shows `bar` once the bar on screen and those queued before it have left; at once when there is none.
    void enqueue(Bar bar);
    /// Takes away the bar on screen, if any (reason hide).
    void hideCurrent() { leave(SnackBarClosedReason::hide); }

    /// The action was pressed: the bar goes (reason action) and its callback runs once.
    Q_INVOKABLE void pressAction();
    /// The user closed the bar (reason dismiss).
    Q_INVOKABLE void dismiss();

    bool visible() const { return m_current.has_value(); }
    Kind kind() const { return m_current ? m_current->bar.kind : Kind::Error; }
    QString message() const { return m_current ? m_current->bar.message : QString(); }
    QString actionLabel() const { return m_current ? m_current->bar.actionLabel.value_or(QString()) : QString(); }
    double coveredHeight() const { return m_coveredHeight; }
    void setCoveredHeight(double height);

Q_SIGNALS:
    void barChanged();
    void coveredHeightChanged();

private:
    friend class SnackBarController;
    struct Shown
    {
        quint64 id;
        Bar bar;
        async::Promise<SnackBarClosedReason> closed;
        async::Timers::Id timer = 0;
    };

    void closeCurrent(SnackBarClosedReason reason);
    void closeIfCurrent(quint64 id, SnackBarClosedReason reason);
    /// `closeCurrent`, then the next queued bar comes on.
    void leave(SnackBarClosedReason reason);

    std::optional<Shown> m_current;
    QList<Bar> m_queued;
    quint64 m_nextId = 1;
    double m_coveredHeight = 0;
};

/// The run's snack bars.
extern const state::Provider<SnackBarHost> snackBarHostProvider;

} // namespace tavoni
