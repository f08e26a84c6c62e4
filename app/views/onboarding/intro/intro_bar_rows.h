#pragma once

#include "app/views/onboarding/intro/intro_scenes.h"

#include <QAbstractListModel>

namespace tavoni {

/// The chart's bars as rows that keep their identity from one chart to the next: one row per label, in the
/// alphabetical order of the labels, each telling its rank and value in the chart shown. A view placing rows by
/// rank sees each one slide to its new place instead of being made anew.
class IntroBarRows : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        ValueRole,
        /// Top to bottom in the chart shown, from 0.
        RankRole,
        IsOwnRole,
        /// The share of its row the bar fills.
        FillRole,
    };

    explicit IntroBarRows(QObject *parent = nullptr);

    /// Shows the bars of `scene`; a scene without bars keeps the last chart's rows as they were.
    void show(const IntroScene &scene);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        IntroBar bar;
        int rank = 0;
        double fill = 0;
    };
    QList<Row> m_rows;
};

} // namespace tavoni
