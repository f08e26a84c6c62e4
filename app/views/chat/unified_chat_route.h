#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

namespace router {
class Router;
}
namespace state {
class Container;
}

/// Where the unified chat screen is reached.
struct UnifiedChatScreen
{
    /// "/unified-chat" with the query `chat` when a chat is given (the chat wins), else with `folder` when a folder
    /// is given, else bare; values escaped as query values.
    static QString route(
        const std::optional<QString> &chatId = std::nullopt, const std::optional<QString> &folderId = std::nullopt);
};

/// The sidebar's unified chat entry: a new chat scoped to the folder the sidebar shows (all lectures for "all",
/// "recent" and "trash"); in the dashboard's pane when `inPane`, else pushed on `router` after `beforePush`.
void openUnifiedChatFromMenu(
    state::Container &container, router::Router *router, bool inPane, const std::function<void()> &beforePush = {});

} // namespace tavoni
