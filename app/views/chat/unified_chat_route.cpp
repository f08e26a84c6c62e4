/*
 * Composes the address of the unified chat page and opens a new chat from the sidebar, either in
 * the dashboard pane or as a pushed page.
 */
#include "app/views/chat/unified_chat_route.h"

#include "app/providers/chat/unified_chat_rules.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/lecture_list_view.h"
#include "platform/router/router.h"
#include "platform/state/container.h"

#include <QUrl>

namespace tavoni {

namespace {

// Percent-encoding yields plain ASCII, so the Latin-1 conversion loses nothing. An id "a&b"
// becomes "a%26b" and cannot begin a second query parameter.
QString queryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString UnifiedChatScreen::route(const std::optional<QString> &chatId, const std::optional<QString> &folderId)
{
    const QString path = QStringLiteral("/unified-chat");
    if (chatId)
        return path + QStringLiteral("?chat=") + queryValue(*chatId);
    if (folderId)
        return path + QStringLiteral("?folder=") + queryValue(*folderId);
    return path;
}

void openUnifiedChatFromMenu(
    state::Container &container, router::Router *router, bool inPane, const std::function<void()> &beforePush)
{
    const std::optional<QString> folderId = folderIdOfSidebarView(container.read(sidebarViewProvider)->view());
    if (inPane) {
        container.read(dashboardPaneProvider)->open(DashboardPane::unifiedChat, folderId);
        return;
    }
    // Runs even when router is null, in which case nothing is pushed; the pane path above returns
    // before reaching it.
    if (beforePush)
        beforePush();
    if (router)
        router->pushPage(UnifiedChatScreen::route(std::nullopt, folderId));
}

} // namespace tavoni
