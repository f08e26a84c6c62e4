#pragma once

#include "platform/router/router.h"

#include <QString>
#include <QUrl>

namespace tavoni::test {

/// A router of two empty pages, the dashboard as home and a lecture's detail, starting at `initialLocation`.
inline router::RouterConfig twoPageRouter(const QString &initialLocation)
{
    router::RouterConfig config;
    const QUrl page(QStringLiteral("data:text/plain,"));
    config.routes = { { QStringLiteral("/dashboard"), QStringLiteral("dashboard"), page },
        { QStringLiteral("/detail/:id"), QStringLiteral("detail"), page } };
    config.initialLocation = initialLocation;
    config.homeLocation = QStringLiteral("/dashboard");
    return config;
}

} // namespace tavoni::test
