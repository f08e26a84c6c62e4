pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// The messages from the bottom up: row 0, the newest, sits at the bottom, and a short conversation starts at the
// top. While the reader is scrolled up, the message read stays in place as answers below it grow.
ListView {
    id: list

    required property StudyChatController controller
    property real gutter: 0
    property BookPageLinks pageLinks: null
    property Router router: null

    // Goes to the newest row: animated, or at once under reduced motion. Nothing when already there.
    function toLatest(animated: bool) {
        const from = contentY;
        positionViewAtBeginning();
        const to = contentY;
        if (Math.abs(to - from) < 1 || !animated)
            return;
        contentY = from;
        latest.to = to;
        latest.restart();
    }

    objectName: "chatMessages"
    clip: true
    verticalLayoutDirection: ListView.BottomToTop
    topMargin: 16
    boundsBehavior: Flickable.StopAtBounds
    model: controller.bubbles
    reuseItems: false

    delegate: ChatBubbleRow {
        x: list.gutter + 16
        width: list.width - 2 * list.gutter - 32
        controller: list.controller
        pageLinks: list.pageLinks
        router: list.router
    }

    NumberAnimation {
        id: latest
        target: list
        property: "contentY"
        duration: 200
        easing.type: Easing.OutCubic
    }

    KeepReadingPosition {
        list: list
        slack: 48
    }

    ShortListAtTop {
        list: list
        margin: 16
    }
}
