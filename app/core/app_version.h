#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tavoni {

/// The version name and build number of the running build, as its package information gives them.
struct PackageInfo
{
    QString version;
    QString buildNumber;
};

/// The version facts every backend request carries. All three are none until `initialize` has succeeded, and a
/// failed lookup leaves them none, so requests then go without version headers rather than with a guessed one.
class AppVersion
{
public:
    using Lookup = std::function<PackageInfo()>;

    /// Reads the package information once. When the lookup throws, all three values become none and the failure
    /// is passed on for the caller to log.
    static void initialize(const Lookup &lookup = buildPackageInfo);

    static std::optional<QString> version();
    static std::optional<QString> buildNumber();
    /// The platform this build runs on: "linux" here, "windows" on Windows.
    static std::optional<QString> platform();

    /// The version and build number baked into this build; throws when the build left them empty.
    static PackageInfo buildPackageInfo();

    /// "X-App-Version", "X-App-Build" and "X-App-Platform", each only for a value that is present.
    static QList<std::pair<QString, QString>> headers();
};

} // namespace tavoni
