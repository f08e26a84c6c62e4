#pragma once

namespace tavoni {

class CapabilitiesApi;
class ConnectivityClient;
class SessionRecheckApi;
class UrlLauncher;

/// The outside services reached by objects that QML or the provider container make, which no constructor can be
/// handed. The start-up installs the real ones once; tests install fakes. None is owned.
struct ShellServices
{
    /// Null until the backend client exists: a re-check then fails as without a connection.
    SessionRecheckApi *sessionRecheck = nullptr;
    /// Null until the backend client exists: the capabilities then fail and every switch stays off.
    CapabilitiesApi *capabilities = nullptr;
    /// Null: the system browser.
    UrlLauncher *urlLauncher = nullptr;
    /// Null: the platform's client, made on first use and kept for the run.
    ConnectivityClient *connectivity = nullptr;
};

/// The process-wide services.
ShellServices &shellServices();

/// The installed launcher, else the system browser.
UrlLauncher &urlLauncher();

/// The installed connectivity client, else the platform's one, made on first use and kept; null when this
/// machine offers none (the app then counts as online).
ConnectivityClient *connectivityClient();

} // namespace tavoni
