import QtQuick

// One page of a book's phone pager: empty until it may build, then its content for good.
Item {
    id: page

    required property int pill
    // Wholly or partly in sight.
    property bool inView: false
    // The pager lets a page of this pill build now.
    property bool mayBuild: false
    // The current pill's page; only it takes the keyboard.
    property bool current: false
    // Sideways drags on the content pan it and never turn the pager.
    property bool sinksSideways: false
    property Component content: null
    property bool built: false

    onInViewChanged: if (inView && mayBuild) built = true
    onMayBuildChanged: if (inView && mayBuild) built = true
    Component.onCompleted: if (inView && mayBuild) built = true

    Loader {
        objectName: "book-tab-" + page.pill
        anchors.fill: parent
        active: page.built
        enabled: page.current
        sourceComponent: page.content
    }

    DragHandler {
        objectName: "book-source-swipe-sink"
        enabled: page.sinksSideways
        target: null
        yAxis.enabled: false
        grabPermissions: PointerHandler.CanTakeOverFromAnything
    }
}
