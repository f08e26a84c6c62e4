import QtQuick
import Tavoni.App
import Tavoni.Platform

// Wraps a lecture's page and brings the page back to the chat it showed when another page was pushed over it: the
// lecture's thread is shared by every page of that lecture, and one above may have switched it. Adds nothing
// visible.
Item {
    id: keeper

    required property string lectureId
    required property RoutePage route
    default property alias content: keeper.data

    ChatThreadKeeperState {
        lectureId: keeper.lectureId
        route: keeper.route
    }
}
