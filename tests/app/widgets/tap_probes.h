#pragma once

namespace tavoni::test {

/// Tappable things that may lie beneath an overlay, each filling its parent and counting its taps in a `beneath`
/// property its QML finds in scope.
inline constexpr struct
{
    const char *name;
    const char *qml;
} tapProbesBeneath[] = {
    { "a tappable card", "AppCard { anchors.fill: parent; tappable: true; onTapped: beneath++ }" },
    { "a raw tap handler that takes the press",
        "Item { anchors.fill: parent; TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; "
        "onTapped: beneath++ } }" },
    { "a raw tap handler that only watches", "Item { anchors.fill: parent; TapHandler { onTapped: beneath++ } }" },
    { "a mouse area", "MouseArea { anchors.fill: parent; onClicked: beneath++ }" },
};

} // namespace tavoni::test
