import QtQuick
import QtWebChannel
import QtWebEngine
import Tavoni.App

// The web view the video player page runs in. The page is the app's; it talks to the app only through the
// channel's "bridge" and only from the main frame. It may not leave, open windows or get permissions.
Item {
    id: page

    WebEnginePlayerView {
        id: player
        objectName: "playerWebView"
        view: web
    }

    WebChannel {
        id: channel
        Component.onCompleted: channel.registerObject("bridge", player.inbox)
    }

    WebEngineView {
        id: web
        objectName: "playerWebEngineView"
        anchors.fill: parent
        backgroundColor: "black"
        webChannel: channel
        settings.javascriptCanOpenWindows: false
        settings.playbackRequiresUserGesture: false
        // The channel's script goes into the player page alone; the frames the page embeds never see the bridge.
        // Qt 6.4 takes the collection only as a whole assignment, not as a grouped property.
        Component.onCompleted: web.userScripts.collection = [
            {
                name: "webchannel",
                sourceUrl: "qrc:///qtwebchannel/qwebchannel.js",
                injectionPoint: WebEngineScript.DocumentCreation,
                worldId: WebEngineScript.MainWorld,
                runOnSubframes: false
            }
        ]
        onNavigationRequested: request => {
            if (player.allowsNavigation(request.url, request.isMainFrame))
                request.accept();
            else
                request.reject();
        }
        onLoadingChanged: info => player.reportLoad(info.url, info.status === WebEngineView.LoadSucceededStatus,
                                                     info.status === WebEngineView.LoadFailedStatus)
        // Left unanswered, a request for a new window opens nothing.
        onNewWindowRequested: request => console.info("video page: pop-up refused")
        onFeaturePermissionRequested: (securityOrigin, feature) => web.grantFeaturePermission(securityOrigin, feature,
                                                                                              false)
    }
}
