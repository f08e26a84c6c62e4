#include "app/widgets/app_contrast.h"

namespace tavoni {

AppContrast::AppContrast(QObject *parent)
    : QObject(parent)
{
}

void AppContrast::setHigh(bool high)
{
    if (high == m_high)
        return;
    m_high = high;
    Q_EMIT highChanged();
}

} // namespace tavoni
