/*
 * Stores the inputs for the tour's slots and tells QML when one changes. `body` and `card` are not
 * cached: each read computes them from the current inputs, so a single signal covers inputs and
 * results alike.
 */
#include "app/views/onboarding/tour/intro_tour_layout.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString introTourLayoutTag = QStringLiteral("[Tour] ");

} // namespace

void IntroTourLayout::setPlacement(int placement)
{
    async::guard(introTourLayoutTag, [&] {
        const auto next = IntroTourPlacement(placement);
        // An unchanged value returns without the signal, here and in the other setters, so
        // bindings on `body` and `card` are not evaluated again for nothing.
        if (next == m_placement)
            return;
        m_placement = next;
        Q_EMIT inputsChanged();
    });
}

void IntroTourLayout::setAreaWidth(double width)
{
    async::guard(introTourLayoutTag, [&] {
        if (width == m_area.width())
            return;
        m_area.setWidth(width);
        Q_EMIT inputsChanged();
    });
}

void IntroTourLayout::setAreaHeight(double height)
{
    async::guard(introTourLayoutTag, [&] {
        if (height == m_area.height())
            return;
        m_area.setHeight(height);
        Q_EMIT inputsChanged();
    });
}

void IntroTourLayout::setNaturalCardHeight(double height)
{
    async::guard(introTourLayoutTag, [&] {
        if (height == m_cardHeight)
            return;
        m_cardHeight = height;
        Q_EMIT inputsChanged();
    });
}

} // namespace tavoni
