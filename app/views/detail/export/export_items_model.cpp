/*
 * Serves one row per export item and keeps the row states in step with the lecture's four results.
 * listen() takes hold of the results and connects to their change signals, each change runs
 * rebuild(), and rebuild() replaces the one snapshot of flags in m_loads. data() and stateOf()
 * answer from that snapshot and never look at the results themselves.
 */
#include "app/views/detail/export/export_items_model.h"

#include "app/core/text/ecma_text.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/theme/app_icons.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

#include <iterator>

namespace tavoni {

namespace {

const QString exportItemsModelTag = QStringLiteral("[ExportItems] ");

IconRole iconOf(ExportItem item)
{
    switch (item) {
    case ExportItem::script:
        return IconRole::script;
    case ExportItem::detailNotes:
        return IconRole::notes;
    case ExportItem::coreBoxes:
        return IconRole::keyPoint;
    case ExportItem::studyCheck:
        return IconRole::glance;
    }
    return IconRole::notes;
}

} // namespace

ExportItemsModel::ExportItemsModel(state::Container &run, QString lectureId, QObject *parent)
    : QAbstractListModel(parent)
    , m_run(&run)
    , m_lectureId(std::move(lectureId))
{
    listen();
}

ExportItemsModel::~ExportItemsModel()
{
    // QObject would cut these connections too, but only after the members are destroyed. Cutting
    // them first keeps a late change signal from running rebuild() on listeners that are already
    // gone.
    dropConnections();
}

void ExportItemsModel::listen()
{
    // Runs on every relisten as well, so the old connections go first. Otherwise a result that
    // stayed the same would be connected twice and rebuild the rows twice per change.
    dropConnections();
    if (!m_run)
        return;
    // A result made anew (its lecture's stored result was rewritten) is listened to again.
    const auto relisten = [self = QPointer<ExportItemsModel>(this)] {
        // The QPointer turns null once the model is destroyed, so a late callback does nothing.
        if (self)
            async::guard(exportItemsModelTag, [&] { self->listen(); });
    };
    m_segments = m_run->listen(scriptDataProvider, m_lectureId, relisten);
    m_majors = m_run->listen(majorsDataProvider, m_lectureId, relisten);
    m_notes = m_run->listen(lectureNotesProvider, m_lectureId, relisten);
    m_boxes = m_run->listen(boxesDataProvider, m_lectureId, relisten);
    // The four listeners have different types; the cast to their common base lets one loop connect
    // them all.
    for (ResultLoadState *load :
        { static_cast<ResultLoadState *>(m_segments.get()), static_cast<ResultLoadState *>(m_majors.get()),
            static_cast<ResultLoadState *>(m_notes.get()), static_cast<ResultLoadState *>(m_boxes.get()) }) {
        if (load) {
            m_connections.append(connect(
                load, &ResultLoadState::changed, this, async::guarded(exportItemsModelTag, [this] { rebuild(); })));
        }
    }
    // A result may have loaded before anyone connected to it, and no signal will follow for that.
    // Without this call the flags would keep their defaults, all false, and every row would read
    // as empty.
    rebuild();
}

void ExportItemsModel::dropConnections()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void ExportItemsModel::rebuild()
{
    const std::optional<QList<ScriptSegment>> segments
        = m_segments.get() ? m_segments->value() : std::optional<QList<ScriptSegment>> {};
    const std::optional<LectureNotes> notes = m_notes.get() ? m_notes->value() : std::optional<LectureNotes> {};
    const std::optional<QList<CoreBox>> boxes = m_boxes.get() ? m_boxes->value() : std::optional<QList<CoreBox>> {};
    // Once nothing is loading or failed, notes with detailed text but a blank summary give
    // hasDetailedNotes true and hasSummary false: the detailed notes row is ready and the study
    // check row is empty.
    m_loads = ExportLoads {
        .segments = ExportLoad::of(m_segments.get()),
        .majors = ExportLoad::of(m_majors.get()),
        .notes = ExportLoad::of(m_notes.get()),
        .boxes = ExportLoad::of(m_boxes.get()),
        .hasSegments = segments && !segments->isEmpty(),
        .hasDetailedNotes = notes && !ecma::isBlankText(notes->detailedMarkdown),
        .hasSummary = notes && !ecma::isBlankText(notes->summaryMarkdown),
        .hasBoxes = boxes && !boxes->isEmpty(),
    };
    // The set of rows is fixed, so announcing changed data is enough. Icon and label depend on the
    // item alone and are left out of the roles.
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), { ItemStateRole, ItemStateLabelRole, ItemEnabledRole });
}

int ExportItemsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : int(std::size(allExportItems));
}

std::optional<ExportItem> ExportItemsModel::itemAt(int row)
{
    if (row < 0 || row >= int(std::size(allExportItems)))
        return std::nullopt;
    return allExportItems[row];
}

ExportItemState ExportItemsModel::stateOf(ExportItem item) const
{
    return exportItemStateOf(item, m_loads);
}

QVariant ExportItemsModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which itemAt() gives none, so looking the item up before
    // the validity check is harmless.
    const std::optional<ExportItem> item = itemAt(index.row());
    if (!index.isValid() || !item)
        return {};
    switch (role) {
    case ItemIconRole:
        return iconGlyph(iconOf(*item));
    case ItemLabelRole:
        return exportItemLabel(*item);
    case ItemStateRole:
        return QVariant::fromValue(stateOf(*item));
    case ItemStateLabelRole:
        return exportItemStateLabel(stateOf(*item));
    case ItemEnabledRole:
        return stateOf(*item) == ExportItemState::ready;
    }
    return {};
}

QHash<int, QByteArray> ExportItemsModel::roleNames() const
{
    return { { ItemIconRole, "icon" }, { ItemLabelRole, "label" }, { ItemStateRole, "state" },
        { ItemStateLabelRole, "stateLabel" }, { ItemEnabledRole, "enabled" } };
}

} // namespace tavoni
