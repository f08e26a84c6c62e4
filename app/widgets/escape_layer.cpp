/*
 * Keeps a surface's active flag and signals only real changes.
 */
#include "app/widgets/escape_layer.h"

namespace tavoni {

void EscapeLayer::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

} // namespace tavoni
