#pragma once

#include "app/services/export/export_item.h"
#include "app/views/detail/export/export_item_states.h"
#include "platform/state/subscription.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>

namespace tavoni {

class BoxesDataNotifier;
class LectureNotesNotifier;
class MajorsDataNotifier;
class ScriptDataNotifier;
namespace state {
class Container;
}

/// The rows of the export picker's item sheet, one per item in order. Each row's state follows the lecture's four
/// results while the sheet is open, so a row becomes tappable as soon as its data arrives.
class ExportItemsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        ItemIconRole = Qt::UserRole + 1,
        ItemLabelRole,
        ItemStateRole,
        ItemStateLabelRole,
        ItemEnabledRole,
    };
    Q_ENUM(Role)

    /// Watches the results of `lectureId` in `run` until the model goes.
    ExportItemsModel(state::Container &run, QString lectureId, QObject *parent = nullptr);
    ~ExportItemsModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    ExportItemState stateOf(ExportItem item) const;
    /// The item of row `row`; none outside the rows.
    static std::optional<ExportItem> itemAt(int row);

private:
    void listen();
    void rebuild();
    void dropConnections();

    QPointer<state::Container> m_run;
    QString m_lectureId;
    state::Listener<ScriptDataNotifier> m_segments;
    state::Listener<MajorsDataNotifier> m_majors;
    state::Listener<LectureNotesNotifier> m_notes;
    state::Listener<BoxesDataNotifier> m_boxes;
    QList<QMetaObject::Connection> m_connections;
    ExportLoads m_loads;
};

} // namespace tavoni
