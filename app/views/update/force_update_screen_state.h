#pragma once

#include "app/shell/force_update_gate.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace tavoni {

class SessionRecheckApi;
class UrlLauncher;

/// The update screen's state and its two actions: open the download page, and re-check the version with the
/// backend, which closes the gate when the server accepts this version again. Lives as long as the screen: a
/// replaced info keeps it, a gate that parks or closes takes it away.
class ForceUpdateScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// A re-check is running; the confirm button is disabled and spins meanwhile.
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    /// The short line under the buttons; empty when there is none.
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    /// What the screen works with; a screen QML makes takes the gate and services of its run.
    struct Dependencies
    {
        ForceUpdateGate *gate = nullptr;
        SessionRecheckApi *api = nullptr;
        UrlLauncher *launcher = nullptr;
        QUrl downloadPage;
    };

    /// The screen made by QML; it finds the gate and services of its run once complete.
    explicit ForceUpdateScreenState(QObject *parent = nullptr);
    ForceUpdateScreenState(Dependencies dependencies, QObject *parent = nullptr);

    bool checking() const { return m_checking; }
    QString message() const { return m_message; }

    /// Opens the download page in the system browser. The server's store link is never opened.
    Q_INVOKABLE void openDownload();
    /// Asks the backend again; a tap while a re-check runs is ignored. Never throws.
    Q_INVOKABLE void confirmUpdated();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> recheck(QPointer<ForceUpdateScreenState> self, ForceUpdateInfoPtr info);
    bool stillShown() const;
    void finish(const QString &message);
    void closeGateIfStillValid(const ForceUpdateInfoPtr &info);

    QPointer<ForceUpdateGate> m_gate;
    SessionRecheckApi *m_api;
    UrlLauncher *m_launcher;
    QUrl m_downloadPage;
    bool m_checking = false;
    QString m_message;
};

} // namespace tavoni
