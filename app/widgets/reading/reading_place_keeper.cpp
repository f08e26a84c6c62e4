#include "app/widgets/reading/reading_place_keeper.h"

#include <QMetaProperty>

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

// Flickables are read through their properties: their classes are not part of the toolkit's public interface.
QByteArray enumKey(const QObject *object, const char *property)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0)
        return {};
    const QMetaProperty read = meta->property(index);
    if (!read.isEnumType())
        return {};
    return read.enumerator().valueToKey(read.read(object).toInt());
}

double numberOf(const QObject *object, const char *property)
{
    return object->property(property).toDouble();
}

bool isFlickable(const QQuickItem *item)
{
    return item && item->inherits("QQuickFlickable");
}

// A Flickable's rows are the children of its content item; its own other children (scroll bars) are not content.
QQuickItem *contentOf(QQuickItem *item)
{
    if (isFlickable(item)) {
        if (auto *content = item->property("contentItem").value<QQuickItem *>())
            return content;
    }
    return item;
}

// An item with neither width nor height only groups its children: they stand in its place, as if it were not there.
bool onlyGroups(const QQuickItem *item)
{
    return item->width() <= 0 && item->height() <= 0 && !isFlickable(item);
}

// The list's boxes as the place keeper reads them: tops measured from the list's own top edge, which is where its
// viewport starts, whatever the list has scrolled.
struct ItemTree
{
    using Node = QQuickItem *;

    QQuickItem *list;

    std::vector<QQuickItem *> children(QQuickItem *item) const
    {
        std::vector<QQuickItem *> boxes;
        collect(contentOf(item), boxes);
        return boxes;
    }

    static void collect(QQuickItem *parent, std::vector<QQuickItem *> &boxes)
    {
        for (QQuickItem *child : parent->childItems()) {
            if (onlyGroups(child))
                collect(child, boxes);
            else
                boxes.push_back(child);
        }
    }

    std::optional<double> topOf(QQuickItem *item) const
    {
        if (!list->window() || item->window() != list->window())
            return std::nullopt;
        return item->mapToItem(list, QPointF(0, 0)).y();
    }

    std::optional<double> heightOf(QQuickItem *item) const
    {
        if (!item->isVisible())
            return std::nullopt;
        return item->height();
    }

    bool isVerticalList(QQuickItem *item) const { return ReadingPlaceKeeper::scrollsVertically(item); }
};

std::optional<ReadingPlace> placeOf(QQuickItem *list)
{
    // A list not in a window or not laid out yet shows nothing to keep.
    if (!list->window() || list->height() <= 0 || list->width() <= 0)
        return std::nullopt;
    const auto anchor = readingAnchorIn(ItemTree { list }, list, list->height());
    if (!anchor)
        return std::nullopt;
    return ReadingPlace { list, anchor->node, anchor->spot };
}

void scrollBy(QQuickItem *list, double shift)
{
    const auto [first, last] = ReadingPlaceKeeper::scrollRange(list);
    list->setProperty("contentY", std::clamp(numberOf(list, "contentY") + shift, first, last));
}

} // namespace

std::optional<double> readingPlaceShift(const ReadingSpot &spot, double top, double height)
{
    const double wanted = spot.proportional ? -spot.fraction * height : spot.top;
    const double shift = top - wanted;
    if (std::abs(shift) < 0.5)
        return std::nullopt;
    return shift;
}

std::pair<double, double> ReadingPlaceKeeper::scrollRange(const QQuickItem *list)
{
    const double origin = numberOf(list, "originY");
    const double first = origin - numberOf(list, "topMargin");
    const double last = origin + numberOf(list, "contentHeight") + numberOf(list, "bottomMargin") - list->height();
    return { first, std::max(first, last) };
}

bool ReadingPlaceKeeper::scrollsVertically(const QQuickItem *item)
{
    if (!isFlickable(item))
        return false;
    const QByteArray orientation = enumKey(item, "orientation");
    if (!orientation.isEmpty())
        return orientation == "Vertical";
    // A grid whose rows fill left to right grows, and scrolls, downwards.
    const QByteArray flow = enumKey(item, "flow");
    if (!flow.isEmpty())
        return flow == "FlowLeftToRight";
    const QByteArray direction = enumKey(item, "flickableDirection");
    if (direction == "VerticalFlick")
        return true;
    if (direction == "HorizontalFlick" || direction == "HorizontalAndVerticalFlick")
        return false;
    // Left to its content: vertical unless the content is wider than the Flickable.
    return numberOf(item, "contentWidth") <= item->width();
}

bool ReadingPlaceKeeper::runsDown(const QQuickItem *item)
{
    return scrollsVertically(item) && enumKey(item, "verticalLayoutDirection") != "BottomToTop";
}

std::vector<ReadingPlace> ReadingPlaceKeeper::capture(QQuickItem *root)
{
    std::vector<ReadingPlace> places;
    if (!root)
        return places;
    // Depth first, each item before its children; lists inside lists are visited as well.
    QList<QQuickItem *> pending = root->childItems();
    std::reverse(pending.begin(), pending.end());
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (runsDown(item)) {
            if (std::optional<ReadingPlace> place = placeOf(item))
                places.push_back(std::move(*place));
        }
        const QList<QQuickItem *> children = item->childItems();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.append(*child);
    }
    return places;
}

void ReadingPlaceKeeper::restore(const std::vector<ReadingPlace> &places)
{
    for (const ReadingPlace &place : places) {
        QQuickItem *list = place.list;
        QQuickItem *anchor = place.anchor;
        if (!list || !anchor || !list->window() || list->height() <= 0)
            continue;
        const ItemTree tree { list };
        const std::optional<double> height = tree.heightOf(anchor);
        const std::optional<double> top = height ? tree.topOf(anchor) : std::nullopt;
        if (!top)
            continue;
        if (const std::optional<double> shift = readingPlaceShift(place.spot, *top, *height))
            scrollBy(list, *shift);
    }
}

} // namespace tavoni
