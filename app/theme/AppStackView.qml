import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// A page stack with the desktop's page change: an arriving page fades in over the page beneath, which stays still
// until it is covered; a closing page fades out over the page it uncovers. Under reduced motion pages show whole
// as soon as they arrive and vanish as soon as they close.
T.StackView {
    id: view

    // Reads `reduced` itself, so the fades follow the desktop's setting while the app runs.
    readonly property int fadeDuration: AppMotion.reduced ? 0 : AppMotion.pageTransitionDuration

    component Fade: NumberAnimation {
        property: "opacity"
        easing.type: Easing.BezierSpline
        easing.bezierCurve: AppMotion.easeInOut
    }

    pushEnter: Transition {
        Fade {
            from: 0
            to: 1
            duration: view.fadeDuration
        }
    }
    // The page beneath stays shown, unmoved, for as long as the new page fades in over it.
    pushExit: Transition {
        PauseAnimation {
            duration: view.fadeDuration
        }
    }
    replaceEnter: Transition {
        Fade {
            from: 0
            to: 1
            duration: view.fadeDuration
        }
    }
    replaceExit: Transition {
        PauseAnimation {
            duration: view.fadeDuration
        }
    }
    popExit: Transition {
        Fade {
            from: 1
            to: 0
            duration: view.fadeDuration
        }
    }
}
