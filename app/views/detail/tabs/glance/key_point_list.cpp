#include "app/views/detail/tabs/glance/key_point_list.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString keyPointListTag = QStringLiteral("[KeyPointList] ");

} // namespace

KeyPointList::KeyPointList(QObject *parent)
    : ValueListModel<KeyPoint>("keyPoint", parent)
{
}

void KeyPointList::setKeyPoints(const KeyPointsCard &keyPoints)
{
    async::guard(keyPointListTag, [&] {
        if (keyPoints == m_keyPoints)
            return;
        m_keyPoints = keyPoints;
        // A point's key names its place, so points are known by their place.
        setRows(keyPoints.points);
        Q_EMIT keyPointsChanged();
    });
}

} // namespace tavoni
