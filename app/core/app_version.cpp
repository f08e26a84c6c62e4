/*
 * Holds one process-wide set of version values, which initialize fills and the getters and
 * headers() read. Until a lookup has succeeded the set is empty, and headers() then returns an
 * empty list.
 */
#include "app/core/app_version.h"

#include <stdexcept>

namespace tavoni {

namespace {

struct Values
{
    std::optional<QString> version;
    std::optional<QString> buildNumber;
    std::optional<QString> platform;
};

Values running;

QString runningPlatform()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

} // namespace

void AppVersion::initialize(const Lookup &lookup)
{
    // Cleared before the lookup, so that a throw from it leaves all three values none even if an
    // earlier call had succeeded.
    running = {};
    const PackageInfo info = lookup();
    running = { info.version, info.buildNumber, runningPlatform() };
}

std::optional<QString> AppVersion::version()
{
    return running.version;
}

std::optional<QString> AppVersion::buildNumber()
{
    return running.buildNumber;
}

std::optional<QString> AppVersion::platform()
{
    return running.platform;
}

PackageInfo AppVersion::buildPackageInfo()
{
    // Both macros have to be string literals, since QStringLiteral builds its data at compile
    // time.
    PackageInfo info { QStringLiteral(TAVONI_APP_VERSION), QStringLiteral(TAVONI_APP_BUILD) };
    // An empty text would go out as an empty header, which the backend reads as a broken client.
    if (info.version.isEmpty() || info.buildNumber.isEmpty())
        throw std::runtime_error("the build carries no version or build number");
    return info;
}

QList<std::pair<QString, QString>> AppVersion::headers()
{
    QList<std::pair<QString, QString>> headers;
    // Only presence is tested: an empty text from a custom lookup would still become a header.
    // buildPackageInfo rules that out for its own values.
    if (running.version)
        headers.append({ QStringLiteral("X-App-Version"), *running.version });
    if (running.buildNumber)
        headers.append({ QStringLiteral("X-App-Build"), *running.buildNumber });
    if (running.platform)
        headers.append({ QStringLiteral("X-App-Platform"), *running.platform });
    return headers;
}

} // namespace tavoni
