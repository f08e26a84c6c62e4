#pragma once

#include <QtGlobal>

namespace tavoni {

namespace router {
class Router;
}
namespace state {
class Container;
}

/// From this window width on the dashboard shows its panes beside the list, so all chats open there.
inline constexpr qreal allChatsPaneMinWidth = 600;

/// The footer "전체 채팅 보기": in a window at least `allChatsPaneMinWidth` wide, the dashboard's all-chats pane in
/// place of the current location; narrower, the all chats screen pushed over it.
void openAllChats(state::Container &container, router::Router &router, qreal windowWidth);

} // namespace tavoni
