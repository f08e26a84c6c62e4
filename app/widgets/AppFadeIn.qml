import QtQuick
import Tavoni.App

// Fades its content in once, over 150 ms, when it first appears on a settled page. On a page that is still
// arriving (its transition runs) or under reduced motion it shows at once: the page transition already moves it.
Item {
    id: fade

    default property alias content: holder.data
    // False shows the content at once.
    property bool fades: true

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // A page of a stack view is arriving while that view runs a transition.
    function pageArriving() {
        for (let item = fade.parent; item; item = item.parent) {
            const view = item.parent;
            if (view && view.busy !== undefined && view.currentItem !== undefined && view.depth !== undefined)
                return view.busy || !item.visible;
        }
        return false;
    }

    Item {
        id: holder
        anchors.fill: parent
        opacity: 0
    }

    NumberAnimation {
        id: reveal
        target: holder
        property: "opacity"
        to: 1
        duration: 150
        easing.type: Easing.OutCubic
    }

    // Judged on the next turn, once the page holding this has been placed on its stack.
    Component.onCompleted: Qt.callLater(() => {
        if (!fade.fades || AppMotion.reduced || fade.pageArriving())
            holder.opacity = 1;
        else
            reveal.start();
    })
}
