#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <vector>

namespace tavoni {

class PositionedListController;

/// Whether a reading tab's list has laid out rows since it was last (re)mounted: a jump into a list that has not can
/// only be a jump, never a glide. A list handed to the controller anew counts as remounted, and its first report of
/// laid-out rows (any change of its rows' places) marks it laid out.
class ListLayoutWatch final : public QObject
{
    Q_OBJECT

public:
    explicit ListLayoutWatch(PositionedListController &controller, QObject *parent = nullptr);

    bool laidOut() const { return m_laidOut; }
    void markRemounted() { m_laidOut = false; }

private Q_SLOTS:
    void positionsReported();

private:
    void watchList();

    QPointer<PositionedListController> m_controller;
    std::vector<QMetaObject::Connection> m_list;
    bool m_laidOut = false;
};

/// Brings row `index` to `alignment`: at once while the list has not laid out rows or under reduced motion, else
/// over 300 ms at an even pace, ending when the glide does (or the controller goes).
QCoro::Task<> scrollOrJumpWhenUnlaid(
    QPointer<PositionedListController> controller, bool laidOut, int index, bool reducedMotion, double alignment);

} // namespace tavoni
