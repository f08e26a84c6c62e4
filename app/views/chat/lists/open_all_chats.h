#pragma once

#include <QtGlobal>

namespace tavoni {

namespace router {
class Router;
}
namespace state {
class Container;
}

/// The footer "전체 채팅 보기": in a window wide enough for the dashboard's panes (`isTablet`), its all-chats pane in
/// place of the current location; narrower, the all chats screen pushed over it.
void openAllChats(state::Container &container, router::Router &router, qreal windowWidth);

} // namespace tavoni
