#pragma once

#include "platform/auth/auth_client.h"
#include "platform/http/body_stream.h"
#include "platform/http/client.h"

#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace tavoni {

class ForceUpdateSink;
class SessionOwnerGuard;

/// What a backend client is made of. The running app's is made by the composition root from the build settings;
/// tests point one at a fake backend.
struct ApiClientConfig
{
    QUrl baseUrl;
    /// What a 426 raises.
    ForceUpdateSink &gate;
    /// Where the authentication client is found once it exists; must outlive the client.
    const auth::AuthClientSlot &authClient;
    /// Which account's session requests may go out with; must outlive the client. None admits every session: a
    /// client that no sign-in state follows.
    const SessionOwnerGuard *ownerGuard = nullptr;
};

/// The one HTTP client through which the app talks to its backend: JSON by default, 10 s to connect, 60 s to send,
/// 30 s between pieces of an answer, 120 s for the whole exchange of an answer that is not streamed, and four
/// interceptors in a fixed order: read budget, version headers, bearer token and account checks, retries of reads.
/// Answers are capped by kind (16 MiB of JSON, 256 MiB of bytes or stream unless the request sets
/// `options.maxResponseBytes`). The token, the refresh, the sign-out on 410 and the forced-update gate belong to the
/// backend's own origin only.
class ApiClient
{
public:
    static http::Client make(const ApiClientConfig &config);

    /// The backend address of this build.
    static QUrl defaultBaseUrl();

    /// Reads a small JSON object out of a streamed error body: none when it is larger than 64 KiB, slower than 5 s
    /// per piece, not UTF-8, not JSON or not an object. A body read only in part is cancelled.
    static QCoro::Task<std::optional<QVariantMap>> readSmallJsonBody(http::BodyStream body);
};

} // namespace tavoni
