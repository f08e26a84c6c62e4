#pragma once

#include <QMetaType>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// What a change of a sliding tab stack's page does: `changed` false leaves everything as it was; otherwise the page
/// being left (-1 when the new page shows at once), the page shown and whether the slide runs.
struct TabStackSwitch
{
    Q_GADGET
    QML_VALUE_TYPE(tabStackSwitch)
    Q_PROPERTY(bool changed MEMBER changed)
    Q_PROPERTY(int leaving MEMBER leaving)
    Q_PROPERTY(int to MEMBER to)
    Q_PROPERTY(bool runs MEMBER runs)

public:
    bool changed = false;
    int leaving = -1;
    int to = 0;
    bool runs = false;

    friend bool operator==(const TabStackSwitch &, const TabStackSwitch &) = default;
};

/// Where the pages of a sliding tab stack sit and when the stack and the ordered switcher slide, so both views only
/// bind. A slide's progress is the linear run of its animation (0 to 1); the ease is applied here.
class SlidingTabMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// "No page": nothing is being left.
    Q_PROPERTY(int none READ noneValue CONSTANT)

public:
    static constexpr int none = -1;

    using QObject::QObject;
    static constexpr int noneValue() { return none; }

    static double easeOutCubic(double progress);

    /// The stack showing `to` is asked for `index`; `leaving` is the page still sliding out, if any.
    Q_INVOKABLE static tavoni::TabStackSwitch stackSwitch(int to, int leaving, int index, bool reduced);
    /// +1 when the shown page is at or after the one being left (it comes in from the right), else −1.
    static int stackDirection(int to, int leaving);
    /// A page is drawn while it is the shown one, or while a slide runs and it is the one being left.
    Q_INVOKABLE static bool stackPageVisible(int page, int to, int leaving, bool sliding);
    /// The horizontal offset of `page` in a stack `width` wide.
    Q_INVOKABLE static double stackOffset(int page, int to, int leaving, bool sliding, double progress, double width);

    /// The switcher slides only when the old and the new settings both ask for it, it has a duration and motion
    /// is not reduced.
    Q_INVOKABLE static bool switcherAnimates(bool oldAnimate, bool newAnimate, int durationMs, bool reduced);
    /// −1 when moving to a smaller order (the new child comes in from the left), else +1.
    static int switcherDirection(bool sliding, int order, int previousOrder);
    /// The offset of the current child (`previous` false) or of the one sliding out.
    Q_INVOKABLE static double switcherOffset(
        bool previous, bool sliding, int order, int previousOrder, double progress, double width);
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::TabStackSwitch)
