#pragma once

#include "app/views/settings/settings_account_flows.h"
#include "app/views/settings/settings_screen_parts.h"
#include "app/views/settings/storage_settings_model.h"

// moc never reads this header; instant.h pulls in C++20 headers it cannot parse.
#ifndef Q_MOC_RUN
#include "platform/time/instant.h"
#endif

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

Q_MOC_INCLUDE("platform/router/route_page.h")

namespace tavoni {

namespace router {
class RoutePage;
}

/// The state behind the settings screen: the deletion banner, whether the host offers updates, the version line,
/// and what the items do (reading size, help chat, the tour again, the update check, the legal documents); the
/// account flows and the storage switches live in their own objects below it.
///
/// Made by SettingsScreen.qml (the parts come from the run's container once the component is complete) or by
/// tests with their parts.
class SettingsController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The screen's page, through whose router the screen moves on.
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY routeChanged)
    /// The deletion banner's sentence; empty while no deletion is scheduled.
    Q_PROPERTY(QString deletionBanner READ deletionBanner NOTIFY deletionChanged)
    /// The host has an updater; false until it answered.
    Q_PROPERTY(bool updateSupported READ updateSupported NOTIFY updateSupportedChanged)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY partsChanged)
    Q_PROPERTY(tavoni::SettingsAccountFlows *account READ account NOTIFY partsChanged)
    Q_PROPERTY(tavoni::StorageSettingsModel *storage READ storage NOTIFY partsChanged)

public:
    explicit SettingsController(QObject *parent = nullptr);
    /// Made with its parts; starts at once.
    explicit SettingsController(SettingsScreenParts parts, QObject *parent = nullptr);
    ~SettingsController() override;

    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);
    QString deletionBanner() const { return m_deletionBanner; }
    /// Follows the signed-in state's pending deletion.
    void setDeletionScheduledAt(std::optional<time::Instant> at);
    bool updateSupported() const { return m_updateSupported; }
    QString versionLine() const;
    SettingsAccountFlows *account() const { return m_account; }
    StorageSettingsModel *storage() const { return m_storage; }

    void classBegin() override { }
    void componentComplete() override;

    Q_INVOKABLE void openReadingScale();
    /// Opens the help chat page in the browser, or tells the support address when that fails.
    Q_INVOKABLE void openHelpChat();
    Q_INVOKABLE void replayTutorial();
    Q_INVOKABLE void checkForUpdates();
    /// "terms" or "privacy".
    Q_INVOKABLE void openLegal(const QString &type);

Q_SIGNALS:
    void routeChanged();
    void deletionChanged();
    void updateSupportedChanged();
    void partsChanged();

private:
    void start(SettingsScreenParts parts);
    static QCoro::Task<void> askUpdateSupport(QPointer<SettingsController> self);
    static QCoro::Task<void> runTour(QPointer<SettingsController> self);

    QPointer<router::RoutePage> m_route;
    std::unique_ptr<SettingsScreenParts> m_parts;
    SettingsAccountFlows *m_account = nullptr;
    StorageSettingsModel *m_storage = nullptr;
    QString m_deletionBanner;
    bool m_updateSupported = false;
};

} // namespace tavoni
