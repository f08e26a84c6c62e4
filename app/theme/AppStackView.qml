import QtQuick
import QtQuick.Templates as T
import Tavoni.App

// A page stack with the desktop's page change: an arriving page fades in over the page beneath, which stays still
// until it is covered; a closing page fades out over the page it uncovers. Under reduced motion pages show whole
// as soon as they arrive and vanish as soon as they close.
T.StackView {
    id: view

    readonly property int fadeDuration: AppMotion.of(AppMotion.pageTransitionDuration)

    component FadeIn: NumberAnimation {
        property: "opacity"
        from: 0
        to: 1
        duration: view.fadeDuration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: AppMotion.easeInOut
    }

    // The page beneath stays shown, unmoved, for as long as the new page fades in over it.
    component HoldBeneath: PauseAnimation {
        duration: view.fadeDuration
    }

    pushEnter: Transition {
        FadeIn {}
    }
    pushExit: Transition {
        HoldBeneath {}
    }
    replaceEnter: Transition {
        FadeIn {}
    }
    replaceExit: Transition {
        HoldBeneath {}
    }
    popExit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: view.fadeDuration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: AppMotion.easeInOut
        }
    }
}
