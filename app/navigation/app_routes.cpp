/*
 * Defines the table that leads from a path to a screen, and builds the locations that point into
 * it. The router gets the table together with its start, its home and a redirect supplied by the
 * caller. Parameters such as ":lectureId" stand for one path segment, which is why detailLocation
 * escapes the id before placing it there.
 */
#include "app/navigation/app_routes.h"

namespace tavoni {

QUrl appViewUrl(const QString &pathInApp)
{
    // "views/boot/BootPage.qml" becomes "qrc:/qt/qml/Tavoni/App/views/boot/BootPage.qml". The path
    // is parsed as part of a URL, so a "?" or "#" in it would end the path.
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavoni/App/") + pathInApp);
}

router::RouterConfig appRouterConfig(router::Redirect redirect)
{
    router::RouterConfig config;
    // Each row holds the path, the route name and the view. The name is also what AppNavigation
    // writes to the log, so renaming a route changes the log lines.
    config.routes = {
        { QStringLiteral("/boot"), QStringLiteral("boot"), appViewUrl(QStringLiteral("views/boot/BootPage.qml")) },
        { QStringLiteral("/login"), QStringLiteral("login"),
            appViewUrl(QStringLiteral("views/login/LoginScreen.qml")) },
        { QStringLiteral("/consent"), QStringLiteral("consent"),
            appViewUrl(QStringLiteral("views/consent/ConsentScreen.qml")) },
        { QStringLiteral("/dashboard"), QStringLiteral("dashboard"),
            appViewUrl(QStringLiteral("views/dashboard/DashboardScreen.qml")) },
        { QStringLiteral("/detail/:lectureId"), QStringLiteral("detail"),
            appViewUrl(QStringLiteral("views/detail/entry/DetailRoutePage.qml")) },
        { QStringLiteral("/detail/:lectureId/edit"), QStringLiteral("noteEditor"),
            appViewUrl(QStringLiteral("views/detail/note_edit/NoteEditPage.qml")) },
        { recordingLocation(), QStringLiteral("recording"),
            appViewUrl(QStringLiteral("views/recording/RecordingScreen.qml")) },
        { QStringLiteral("/settings"), QStringLiteral("settings"),
            appViewUrl(QStringLiteral("views/settings/SettingsScreen.qml")) },
        { QStringLiteral("/legal/:type"), QStringLiteral("legal"),
            appViewUrl(QStringLiteral("views/legal/LegalScreen.qml")) },
        { QStringLiteral("/trash"), QStringLiteral("trash"),
            appViewUrl(QStringLiteral("views/trash/TrashScreen.qml")) },
        { QStringLiteral("/chats"), QStringLiteral("chats"),
            appViewUrl(QStringLiteral("views/chat/lists/AllChatsScreen.qml")) },
        { QStringLiteral("/unified-chat"), QStringLiteral("unifiedChat"),
            appViewUrl(QStringLiteral("views/chat/unified/UnifiedChatScreen.qml")) },
    };
    // The path is empty because this page stands for locations that match no row.
    config.notFound
        = { QString(), QStringLiteral("notFound"), appViewUrl(QStringLiteral("views/root/NotFoundPage.qml")) };
    // The desktop names no start route of its own, so the app starts where "/" would have led.
    config.initialLocation = QStringLiteral("/boot");
    config.homeLocation = QStringLiteral("/dashboard");
    config.redirect = std::move(redirect);
    return config;
}

QString recordingLocation()
{
    // The route table uses this function too, so the row and the links to it cannot drift apart.
    return QStringLiteral("/recording");
}

QString detailLocation(const QString &lectureId)
{
    // An id "a/edit" becomes "a%2Fedit" and stays one segment; unescaped, it would match the note
    // editor's route. A "?" is escaped as well and cannot start a query. The encoded form is pure
    // ASCII, so reading it as Latin-1 loses nothing.
    return QStringLiteral("/detail/") + QString::fromLatin1(QUrl::toPercentEncoding(lectureId));
}

} // namespace tavoni
