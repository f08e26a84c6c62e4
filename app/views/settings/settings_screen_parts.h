#pragma once

#include "app/services/api/account_records.h"
#include "app/views/dashboard/dashboard_controller.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tavoni {

class SettingsController;

/// Everything the settings screen works with besides its own state: the account calls, the storage options, the
/// host's updater, the launcher and the ways the screen leaves and speaks. The screen builds them from the run's
/// container and its page; tests hand their own.
struct SettingsScreenParts
{
    /// The server's answer, or its failure.
    std::function<QCoro::Task<AccountDeletion>()> requestAccountDeletion;
    std::function<QCoro::Task<void>()> cancelAccountDeletion;
    /// The one sign-out of the screens, which asks first when recordings wait to be uploaded; true when it ran.
    std::function<QCoro::Task<bool>(bool finalizeAccountDeletion)> logoutWithUnsentCheck;

    /// Each read or write throws when the preference store fails.
    std::function<bool()> storageSaverEnabled;
    std::function<void(bool)> setStorageSaverEnabled;
    std::function<bool()> wifiOnly;
    std::function<void(bool)> setWifiOnly;

    std::function<QCoro::Task<bool>()> updateSupported;
    /// Starts the host's own update check without waiting for it.
    std::function<void()> checkForUpdates;
    /// False when the link was refused or could not be launched.
    std::function<bool(QUrl)> openExternal;
    QString helpChatUrl;
    QString supportEmail;
    std::optional<QString> version;

    std::function<QCoro::Task<IntroTourResult>(IntroTourRequest request, std::function<QCoro::Task<bool>()> untilFront)>
        startTour;
    std::function<void()> showReadingScale;

    std::function<void(QString location)> push;
    std::function<void(QString location)> go;
    /// A failure, in red.
    std::function<void(QString message)> tell;
    /// A note for 4 seconds, shown even when the screen has gone meanwhile.
    std::function<void(QString message)> snack;
};

/// The settings parts from the run serving `controller`, whose parent is the screen item; also keeps the controller
/// told of the pending deletion. Throws when no run serves it.
SettingsScreenParts settingsScreenPartsFor(SettingsController &controller);

/// How a settings screen made by its view gets its parts: from the run, unless a test hands its own.
struct SettingsPartsSource
{
    std::function<SettingsScreenParts(SettingsController &)> make;
};

extern const state::ServiceProvider<SettingsPartsSource> settingsPartsProvider;

} // namespace tavoni
