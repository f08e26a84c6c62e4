/*
 * Turns the bars of an intro scene into list rows whose position depends on the label and not on
 * the rank. show() swaps in a new chart, and the roles then hand out its ranks, values and fills.
 */
#include "app/views/onboarding/intro/intro_bar_rows.h"

#include <algorithm>

namespace tavoni {

IntroBarRows::IntroBarRows(QObject *parent)
    : QAbstractListModel(parent)
{
}

void IntroBarRows::show(const IntroScene &scene)
{
    if (scene.bars.isEmpty())
        return;
    QList<Row> next;
    // The rank is the bar's place in the scene's list, taken before the sort below loses that
    // order; the values are not compared.
    for (qsizetype rank = 0; rank < scene.bars.size(); ++rank) {
        const IntroBar &bar = scene.bars[rank];
        next.append({ bar, int(rank), introBarFill(bar.value, scene.maxValue) });
    }
    std::sort(next.begin(), next.end(), [](const Row &a, const Row &b) { return a.bar.label < b.bar.label; });
    // With the same labels, row n stays the same bar and only its data changes. "Tavoni" is row 0
    // in both the first and the third chart, while its rank goes from 0 to 1.
    const bool sameLabels = std::equal(next.cbegin(), next.cend(), m_rows.cbegin(), m_rows.cend(),
        [](const Row &a, const Row &b) { return a.bar.label == b.bar.label; });
    if (!sameLabels) {
        beginResetModel();
        m_rows = next;
        endResetModel();
        return;
    }
    m_rows = next;
    // No roles are named, which tells views that all of them may have changed.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int IntroBarRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant IntroBarRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case LabelRole:
        return row.bar.label;
    case ValueRole:
        return row.bar.value;
    case RankRole:
        return row.rank;
    case IsOwnRole:
        return row.bar.isOwn;
    case FillRole:
        return row.fill;
    default:
        return {};
    }
}

QHash<int, QByteArray> IntroBarRows::roleNames() const
{
    return {
        { LabelRole, "label" },
        { ValueRole, "value" },
        { RankRole, "rank" },
        { IsOwnRole, "isOwn" },
        { FillRole, "fill" },
    };
}

} // namespace tavoni
