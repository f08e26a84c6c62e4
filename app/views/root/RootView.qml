import QtQuick
import Tavoni.App
import Tavoni.Platform

// The window's root: the routed screen with the app-wide overlays over it. Layers stack in declaration order,
// bottom to top, so the forced-update screen covers everything, the intro and the signing-out overlay included.
Item {
    id: root
    anchors.fill: parent

    required property Router router
    required property RootOverlayState overlays

    // Overlays of other parts, filled in by the start-up; an empty slot shows nothing. A host that is always
    // present decides by itself when it shows something.
    // The snack bar rides with the routed screen, under every app-wide overlay.
    property Component snackBarHost: null
    property Component orientationHost: null
    property Component uploadFolderNoticeHost: null
    property Component signingOutOverlay: SigningOutOverlay {}
    // The intro's item tells that it has played through with a `finished()` signal.
    property Component introMotion: null
    // Shows the forced-update screen while the gate holds.
    property Component forceUpdateHost: null

    // The intro played through; its owner marks it seen.
    signal introFinished

    // The reading settings are made at start, so their stored values hold from the first screen on.
    ProviderHandle {
        provider: "readingScale"
    }
    ProviderHandle {
        provider: "readingWidth"
    }

    Item {
        objectName: "belowIntro"
        anchors.fill: parent
        // While the intro covers the window, what lies below is hidden from assistive technology too.
        Accessible.ignored: introLayer.active

        RouterStack {
            objectName: "routerStack"
            anchors.fill: parent
            router: root.router
        }

        Loader {
            objectName: "snackBarLayer"
            anchors.fill: parent
            sourceComponent: root.snackBarHost
        }

        Loader {
            objectName: "orientationLayer"
            anchors.fill: parent
            sourceComponent: root.orientationHost
        }

        Loader {
            objectName: "uploadFolderNoticeLayer"
            anchors.fill: parent
            sourceComponent: root.uploadFolderNoticeHost
        }

        Loader {
            objectName: "signingOutLayer"
            anchors.fill: parent
            active: root.overlays.signingOut
            sourceComponent: root.signingOutOverlay
        }
    }

    Loader {
        id: introLayer
        objectName: "introLayer"
        anchors.fill: parent
        active: root.overlays.introVisible && root.introMotion !== null
        sourceComponent: root.introMotion
    }

    Connections {
        target: introLayer.item
        ignoreUnknownSignals: true
        function onFinished() {
            root.introFinished();
        }
    }

    Loader {
        objectName: "forceUpdateLayer"
        anchors.fill: parent
        sourceComponent: root.forceUpdateHost
    }
}
