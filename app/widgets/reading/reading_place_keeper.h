#pragma once

#include <QPointer>
#include <QQuickItem>

#include <optional>
#include <utility>
#include <vector>

namespace tavoni {

/// Where the anchor of a list sat when its place was taken.
struct ReadingSpot
{
    /// The anchor's top edge below the list's top edge, logical pixels (negative when it starts above the edge).
    double top = 0;
    /// The anchor straddled the top edge: the share of it above the edge is kept, not its top.
    bool proportional = false;
    /// That share, −top / height; 0 when not proportional or the anchor had no height.
    double fraction = 0;

    friend bool operator==(const ReadingSpot &, const ReadingSpot &) = default;
};

/// The piece of content a list's place is kept by.
template<class Node> struct ReadingAnchor
{
    Node node;
    ReadingSpot spot;
};

/// The anchor of a list `listHeight` high whose root box is `list`: the deepest box that straddles the list's top
/// edge (down to a single paragraph), unless the edge falls into a gap at the deepest level, where the first box
/// visible below the edge is taken instead. None when the list shows nothing.
///
/// `tree` reads the laid-out boxes of the list: it has a default-constructible `Node` and answers `children(node)`
/// (its boxes in child order), `topOf(node)` (the box's top edge below the list's top edge; none when it cannot be
/// placed there), `heightOf(node)` (none when the box is not laid out) and `isVerticalList(node)`.
template<class Tree>
std::optional<ReadingAnchor<typename Tree::Node>> readingAnchorIn(
    const Tree &tree, const typename Tree::Node &list, double listHeight)
{
    using Node = typename Tree::Node;
    struct Placed
    {
        Node node {};
        double top = 0;
        double height = 0;
    };
    // The path of boxes across the edge, outermost first, and the highest box below the edge at the level scanned.
    std::vector<Placed> straddling;
    Placed visible;
    bool anyVisible = false;
    Node level = list;
    for (;;) {
        anyVisible = false;
        bool crossed = false;
        for (const Node &box : tree.children(level)) {
            // A list inside the list keeps its own place; entering it would anchor this list to its rows.
            if (tree.isVerticalList(box))
                continue;
            const std::optional<double> height = tree.heightOf(box);
            const std::optional<double> top = height ? tree.topOf(box) : std::nullopt;
            if (!top)
                continue;
            if (*top <= 0 && *top + *height > 0) {
                straddling.push_back({ box, *top, *height });
                crossed = true;
                break;
            }
            if (*top <= 0 || *top >= listHeight)
                continue;
            if (!anyVisible || *top < visible.top) {
                visible = { box, *top, *height };
                anyVisible = true;
            }
        }
        if (!crossed)
            break;
        level = straddling.back().node;
    }
    if (anyVisible)
        return ReadingAnchor<Node> { visible.node, { visible.top, false, 0 } };
    if (straddling.empty())
        return std::nullopt;
    const Placed &anchor = straddling.back();
    return ReadingAnchor<Node> { anchor.node,
        { anchor.top, true, anchor.height > 0 ? -anchor.top / anchor.height : 0 } };
}

/// How far the list must scroll down (negative: up) to put an anchor now `top` below its top edge and `height`
/// high back at `spot`; none when it is off by less than half a pixel, which is not worth a jump.
std::optional<double> readingPlaceShift(const ReadingSpot &spot, double top, double height);

/// One vertical list's place, kept from just before a re-flow until the frame after it.
struct ReadingPlace
{
    /// The Flickable (a ListView, or any vertical one).
    QPointer<QQuickItem> list;
    QPointer<QQuickItem> anchor;
    ReadingSpot spot;
};

/// Keeps what the reader is looking at in place when everything in the reading column wraps to a new width: the
/// places are taken while the old layout is on screen and given back once the new one has been laid out.
class ReadingPlaceKeeper
{
public:
    /// The places of all vertical lists scrolling top to bottom below `root`, in tree order. A list inside
    /// another one gets a place of its own.
    static std::vector<ReadingPlace> capture(QQuickItem *root);
    /// Scrolls each list so its anchor is where it was, within the list's ends. A list or anchor that has gone or
    /// left the window is skipped.
    static void restore(const std::vector<ReadingPlace> &places);

    /// The first and the last position (`contentY`) of a vertical Flickable, margins included; a list shorter than its
    /// view ends where it starts.
    static std::pair<double, double> scrollRange(const QQuickItem *list);
    /// Whether `item` is a Flickable that scrolls vertically, either way.
    static bool scrollsVertically(const QQuickItem *item);
    /// Whether `item` scrolls vertically with its start at the top (not a list running from the bottom up).
    static bool runsDown(const QQuickItem *item);
};

} // namespace tavoni
