/*
 * Lets QML call the layout rules for the pane, the header and the pills, which are plain C++
 * functions. The object keeps no state of its own: the invokable methods pass their arguments on
 * inside async::guard under one shared tag, while the two constant properties are answered
 * directly.
 */
#include "app/views/detail/layout/detail_bars.h"

#include "app/views/detail/layout/pane_resize.h"
#include "app/views/detail/layout/pill_row.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString detailBarsTag = QStringLiteral("[DetailBars] ");

} // namespace

QString DetailBars::paneShortcutHint()
{
    // The namespace qualifier matters wherever a method shares its name with the rule it calls. A
    // bare paneShortcutHint() would find this method first and call itself without end.
    return tavoni::paneShortcutHint();
}

double DetailBars::paneGrab()
{
    return PaneResizeDrag::grab;
}

double DetailBars::clampPane(double bodyWidth, double width) const
{
    return async::guard(detailBarsTag, [&] { return tavoni::clampPane(bodyWidth, width); });
}

bool DetailBars::isPaneShortcut(int key, int modifiers, bool autoRepeat) const
{
    // The rule also takes an event type, fixed here to a key press. The modifiers arrive from QML
    // as a plain int and are turned back into Qt's flags.
    return async::guard(detailBarsTag,
        [&] { return tavoni::isPaneShortcut(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), autoRepeat); });
}

WideHeaderParts DetailBars::headerParts(double width, double textScale) const
{
    return async::guard(detailBarsTag, [&] { return wideHeaderParts(width, textScale); });
}

QString DetailBars::paneToggleTooltip(bool paneOpen) const
{
    return async::guard(detailBarsTag, [&] { return tavoni::paneToggleTooltip(paneOpen); });
}

bool DetailBars::pillRowFadesRight(double contentX, double contentWidth, double viewportWidth) const
{
    return async::guard(
        detailBarsTag, [&] { return tavoni::pillRowFadesRight(contentX, contentWidth, viewportWidth); });
}

double DetailBars::pillRowCentredX(double pillX, double pillWidth, double viewportWidth, double contentWidth) const
{
    return async::guard(
        detailBarsTag, [&] { return tavoni::pillRowCentredX(pillX, pillWidth, viewportWidth, contentWidth); });
}

int DetailBars::pillRevealDuration(bool firstReveal, bool reducedMotion) const
{
    return async::guard(detailBarsTag, [&] { return tavoni::pillRevealDuration(firstReveal, reducedMotion); });
}

QString DetailBars::phonePillLabel(PhonePill pill) const
{
    return async::guard(detailBarsTag, [&] { return tavoni::phonePillLabel(pill); });
}

QVariantList DetailBars::phonePillItems() const
{
    return async::guard(detailBarsTag, [&] {
        QVariantList items;
        // The list is written out by hand and its order is the order of the result, so a pill
        // added to PhonePill is missing from the items until it is named here.
        for (const PhonePill pill : { PhonePill::glance, PhonePill::keyPoints, PhonePill::notes, PhonePill::script,
                 PhonePill::chat, PhonePill::quiz })
            items.append(QVariantMap { { QStringLiteral("key"), tavoni::phonePillKey(pill) },
                { QStringLiteral("label"), tavoni::phonePillLabel(pill) } });
        return items;
    });
}

} // namespace tavoni
