import QtQuick
import Tavoni.App

// The notice over a list some of whose items could not be read, counting them by what they are. It takes no
// room while nothing under its sites and scope was dropped, and follows the counts as they change.
Item {
    id: dropBanner

    // Site names: "lectures", "folders", …
    property var sites: []
    // The scope of the counts; undefined for the unscoped ones.
    property var scope: undefined
    // A function that reads the list again; the banner offers "다시 시도" only with one.
    property var retryHandler: null

    readonly property bool shown: counts.message !== ""

    implicitWidth: shown && loader.item ? loader.implicitWidth + 48 : 0
    implicitHeight: shown && loader.item ? loader.implicitHeight + 24 : 0
    visible: shown

    ListDropBannerState {
        id: counts
        sites: dropBanner.sites
        scope: dropBanner.scope
    }

    // Made when first needed: most lists never drop an item. What it says is handed to it from here, so its
    // component reaches nothing of this file (Qt 6.4's Loader refuses components bound to the file they are in).
    Loader {
        id: loader
        x: 24
        y: 12
        width: dropBanner.width - 48
        active: dropBanner.shown
        // A function cannot be the value of a Binding, so the banner gets one that calls whatever handler is set now.
        onLoaded: item.actionHandler = () => {
            if (typeof dropBanner.retryHandler === "function")
                dropBanner.retryHandler();
        }

        sourceComponent: AppErrorBanner {
            objectName: "listDropBanner"
        }
    }
    Binding {
        target: loader.item
        property: "message"
        value: counts.message
    }
    Binding {
        target: loader.item
        property: "actionLabel"
        value: typeof dropBanner.retryHandler === "function" ? "다시 시도" : ""
    }
}
