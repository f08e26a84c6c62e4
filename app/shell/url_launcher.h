#pragma once

#include "platform/state/service.h"

#include <QUrl>

namespace tavoni {

/// Opens links outside the app.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    /// Hands `url` to the system; false when it was refused or could not be launched.
    virtual bool openExternal(const QUrl &url) = 0;
};

/// True only for an absolute http or https link with a host: nothing else leaves the app, so no link can name a
/// local file or start another program.
bool isExternallyOpenable(const QUrl &url);

/// The system browser, for openable links only.
class SystemUrlLauncher final : public UrlLauncher
{
public:
    bool openExternal(const QUrl &url) override;
};

/// The run's launcher: the system browser unless a test swaps it.
extern const state::ServiceProvider<UrlLauncher> urlLauncherProvider;

} // namespace tavoni
