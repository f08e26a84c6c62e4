import QtQuick
import QtWebChannel
import QtWebEngine
import Tavoni.App

// The web view the video player page runs in. The page is the app's; it talks to the app only through the
// channel's "bridge", which lives in a world of the main frame the page's scripts cannot enter, and only what the
// main frame posts to itself reaches it. It may not leave, open windows or get permissions.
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
        // Out of the main world, the channel's transport is out of reach of every script a frame runs, the
        // embedded player's included. Set before the page loads. The channel's script and the bridge script go
        // into the player page alone, in the channel's world; Qt 6.4 takes the collection only as a whole assignment.
        Component.onCompleted: {
            web.webChannelWorld = player.channelWorld;
            web.userScripts.collection = [
                {
                    name: "webchannel",
                    sourceUrl: "qrc:///qtwebchannel/qwebchannel.js",
                    injectionPoint: WebEngineScript.DocumentCreation,
                    worldId: player.channelWorld,
                    runOnSubframes: false
                },
                {
                    name: "bridge",
                    sourceCode: player.bridgeScript,
                    injectionPoint: WebEngineScript.DocumentCreation,
                    worldId: player.channelWorld,
                    runOnSubframes: false
                }
            ];
        }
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
