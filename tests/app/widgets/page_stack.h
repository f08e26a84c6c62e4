#pragma once

#include "platform/router/router.h"
#include "tests/support/route_name_page.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace tavoni::test {

/// A real router for the app's RouterStack, so a test drives the keys the stack hears: "/home" at the bottom, and
/// pushed over it the page at `location`, whose view is a QML file the test writes: an Item filling the stack that
/// holds `route` (what the stack hands every page) and `body`. `body` may read `route`.
class PageStack
{
public:
    PageStack(const QString &pattern, const QString &location, const QByteArray &body)
        : router(config(pattern, write(body)))
    {
        router.pushPage(location);
    }

    /// Whether the page is still over "/home".
    bool onPage() const { return router.locationText() != QStringLiteral("/home"); }

private:
    QUrl write(const QByteArray &body)
    {
        QFile file(m_dir.filePath(QStringLiteral("TestPage.qml")));
        if (!file.open(QIODevice::WriteOnly))
            return QUrl();
        file.write("import QtQuick\nimport Tavoni.App\nItem {\n property var route\n" + body + "\n}\n");
        return QUrl::fromLocalFile(file.fileName());
    }

    static router::RouterConfig config(const QString &pattern, const QUrl &page)
    {
        router::RouterConfig made;
        made.routes = { { QStringLiteral("/home"), QStringLiteral("home"), routeNamePage() },
            { pattern, QStringLiteral("page"), page } };
        made.initialLocation = QStringLiteral("/home");
        made.homeLocation = QStringLiteral("/home");
        return made;
    }

    QTemporaryDir m_dir;

public:
    router::Router router;
};

} // namespace tavoni::test
