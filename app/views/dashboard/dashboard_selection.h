#pragma once

#include "app/models/lecture.h"
#include "app/views/dashboard/actions/dashboard_actions.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavoni {

/// One of the dashboard's lecture flows, handed the scope of the screen it runs for.
using DashboardAction = std::function<QCoro::Task<void>(DashboardScope, DashboardActions &)>;

/// The dashboard's selection mode: which lectures are selected, in the order of selecting, and the rename, delete and
/// move that act on them. The ids are kept against the whole list, so a lecture only hidden by the search or the
/// folder stays selected.
class DashboardSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's controller")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QStringList ids READ ids NOTIFY changed)
    /// Delete and move may act: nothing is selected yet, or one of the selected is the user's to manage.
    Q_PROPERTY(bool manageable READ manageable NOTIFY changed)
    Q_PROPERTY(bool renamable READ renamable NOTIFY changed)

public:
    /// What the selection needs of its screen.
    struct Host
    {
        /// The whole lecture list in list order; empty while the list has no value.
        std::function<QList<Lecture>()> lectures;
        /// Starts a flow with the screen's scope, unless the screen has not started.
        std::function<void(DashboardAction)> run;
    };

    explicit DashboardSelection(Host host, QObject *parent = nullptr);

    bool active() const { return m_active; }
    QStringList ids() const { return m_ids; }
    bool manageable() const;
    bool renamable() const;
    /// The selected lectures of the whole list in list order.
    QList<Lecture> lectures() const;

    /// A tap on a card while selecting: selects it, or lets it go when it was selected.
    void flip(const QString &lectureId);
    /// Drops the ids the new list no longer holds.
    void keepWithin(const QList<Lecture> &all);

    /// A long press on a card starts the selection with it.
    Q_INVOKABLE void longPressLecture(const QString &lectureId);
    /// The header's "선택".
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void end();
    Q_INVOKABLE void rename();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void move();

Q_SIGNALS:
    void changed();

private:
    static inline const QString kTag = QStringLiteral("[Dashboard] ");

    void runAction(QCoro::Task<void> (DashboardActions::*method)(DashboardScope));

    Host m_host;
    bool m_active = false;
    /// In the order of selecting.
    QStringList m_ids;
};

} // namespace tavoni
