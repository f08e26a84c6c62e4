#pragma once

#include "app/views/detail/tabs/glance/key_points_model.h"
#include "app/widgets/value_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The points of one key points card as rows (role `keyPoint`). A new card changes only the points that differ, so
/// an unchanged point keeps its place and its selection.
class KeyPointList : public ValueListModel<KeyPoint>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::KeyPointsCard keyPoints READ keyPoints WRITE setKeyPoints NOTIFY keyPointsChanged)

public:
    explicit KeyPointList(QObject *parent = nullptr);

    KeyPointsCard keyPoints() const { return m_keyPoints; }
    void setKeyPoints(const KeyPointsCard &keyPoints);

Q_SIGNALS:
    void keyPointsChanged();

private:
    KeyPointsCard m_keyPoints;
};

} // namespace tavoni
