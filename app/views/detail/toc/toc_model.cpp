/*
 * Presents a lecture's table of contents as a flat list model and carries out a tap on one of its
 * rows. The setters store what they are given and call rebuild(), which derives availability,
 * target tab and rows anew and signals just the differences. The screen's shape and the navigation
 * state arrive the same way once componentComplete() has connected them. A tap goes out through
 * the container's audio, section jump and navigation providers, and the closed drawer comes back
 * as a navigation change.
 */
#include "app/views/detail/toc/toc_model.h"

#include "app/providers/audio/audio_notifier.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString tocModelTag = QStringLiteral("[Toc] ");

} // namespace

TocModel::TocModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

TocModel::~TocModel()
{
    // Has to happen while the members still exist, since the connection leads to rebuild(), which
    // reads and writes nearly all of them.
    disconnect(m_navigationConnection);
}

void TocModel::setLectureId(const QString &lectureId)
{
    async::guard(tocModelTag, [&] {
        if (m_lectureId == lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
        rebuild();
    });
}

void TocModel::setYoutube(bool youtube)
{
    if (m_youtube == youtube)
        return;
    m_youtube = youtube;
    Q_EMIT youtubeChanged();
}

void TocModel::readShape()
{
    // Without a scope, or before the scope has a layout, the shape stays empty and the rules treat
    // it as phone.
    const std::optional<DetailLayout> layout = m_scope ? m_scope->layout() : std::nullopt;
    m_shape = layout ? std::optional(layout->shape) : std::nullopt;
    rebuild();
}

void TocModel::setMajors(const AsyncListState &state, const QList<Major> &majors)
{
    // State and list are replaced together before the rebuild, so the rows never come from a list
    // its state does not describe.
    m_majorsState = state;
    m_majors = majors;
    rebuild();
}

void TocModel::setCompleted(bool completed)
{
    m_completed = completed;
    rebuild();
}

void TocModel::setNotes(const std::optional<QString> &notesMarkdown)
{
    m_notes = notesMarkdown;
    rebuild();
}

void TocModel::setBoxes(const AsyncListState &state, const std::optional<QList<CoreBox>> &boxes)
{
    m_boxesState = state;
    m_boxes = boxes;
    rebuild();
}

void TocModel::setBoxesLoadFailed(bool failed)
{
    m_boxesLoadFailed = failed;
    rebuild();
}

void TocModel::componentComplete()
{
    async::guard(tocModelTag, [&] {
        if (parent()) {
            m_scope = DetailLayoutScope::of(parent());
            connect(m_scope, &DetailLayoutScopeAttached::changed, this,
                async::guarded(tocModelTag, this, &TocModel::readShape));
            // The signal reports later changes only; the layout already in place has to be read
            // once here.
            readShape();
        }
        // Without a container m_run stays null: the view state remains the default one, and tap()
        // and close() do nothing.
        if (state::Container *run = state::containerServing(this)) {
            m_run = run;
            followNavigation();
        }
    });
}

void TocModel::followNavigation()
{
    // The old notifier must not trigger rebuilds once the listener below has moved on to its
    // successor.
    disconnect(m_navigationConnection);
    // The navigation state is made anew at sign-out; the open flag follows the new one.
    m_navigation = m_run->listen(navigationProvider, [this] {
        if (m_run)
            followNavigation();
    });
    m_navigationConnection = connect(m_navigation.get(), &NavigationNotifier::stateChanged, this,
        async::guarded(tocModelTag, this, &TocModel::rebuild));
    rebuild();
}

void TocModel::rebuild()
{
    // Both are taken before the fields behind them are overwritten, as the signals at the end
    // compare old with new.
    const bool wasAvailable = available();
    const bool wasOpen = open();
    m_view = m_navigation ? m_navigation->state().forLecture(m_lectureId) : LectureViewState();
    m_availability = tocAvailabilityOf(m_majorsState, m_completed);
    m_target = tocTargetTab(m_view, m_shape);

    QList<TocRow> rows;
    // Already answers from the availability set above. A tree that is unknown or absent leaves the
    // rows empty, even if m_majors still holds entries.
    if (available()) {
        const BoxesReadState boxes = boxesReadStateOf(m_boxesState, m_completed, m_boxesLoadFailed);
        // The qualification is needed: inside the class the plain name finds the member tocRows(),
        // which hides the free function.
        rows = tavoni::tocRows(m_majors, m_target, tocSectionsFor(m_target, m_notes, m_majors, m_boxes, boxes));
    }
    // Rows that compare equal in every field cause no model signal, which lets the many setters
    // call rebuild() freely.
    if (rows != m_rows) {
        // With an equal count the views can keep their delegates and reread the roles: four rows
        // of which some become dimmed give dataChanged for 0 to 3. Going from four rows to five
        // resets the model.
        const bool sameShape = rows.size() == m_rows.size();
        if (sameShape) {
            m_rows = std::move(rows);
            if (!m_rows.isEmpty())
                Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        } else {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
        }
    }
    // Sent after the rows are in place, so a handler that opens or shows the drawer finds the new
    // list.
    if (wasAvailable != available())
        Q_EMIT availableChanged();
    if (wasOpen != open())
        Q_EMIT openChanged();
}

int TocModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: Qt asks for children with a valid parent, and a row has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TocModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TocRow &row = m_rows.at(index.row());
    switch (role) {
    case IsMajorRole:
        return row.isMajor;
    case LabelRole:
        return row.label;
    case TimeRole:
        return row.time;
    case ReachableRole:
        return row.reachable;
    case EndsEntryRole:
        return row.endsEntry;
    default:
        // The ids and start times have no role; tap() looks them up by row number.
        return {};
    }
}

QHash<int, QByteArray> TocModel::roleNames() const
{
    return {
        { IsMajorRole, "isMajor" },
        { LabelRole, "label" },
        { TimeRole, "time" },
        { ReachableRole, "reachable" },
        { EndsEntryRole, "endsEntry" },
    };
}

void TocModel::tap(int row)
{
    async::guard(tocModelTag, [&] {
        // The row number comes from QML and is checked against the current rows, which may have
        // changed since the delegate was made.
        if (row < 0 || row >= m_rows.size() || !m_target || !m_run)
            return;
        const TocRow &entry = m_rows.at(row);
        if (!entry.reachable)
            return;
        // Copies: the close below rebuilds the rows.
        const SectionJumpTab target = *m_target;
        // The two times differ on a major with subsections: for a major at 60 whose first
        // subsection starts at 65, playback goes to 65 while 60 identifies the major to the target
        // tab.
        const double seconds = entry.seconds;
        const double majorStart = entry.majorStart;
        const auto narrow = [](std::optional<qint64> id) { return id ? std::optional(int(*id)) : std::nullopt; };
        const std::optional<int> segmentId = narrow(entry.segmentId);
        const std::optional<int> subId = narrow(entry.subId);
        const QString lectureId = m_lectureId;

        state::Container &run = *m_run;
        // A video moves to the place by the jump alone; the audio player keeps playing or paused as it was.
        if (!m_youtube)
            run.read(audioProvider)->seekToSeconds(seconds);
        run.read(sectionJumpProvider)->request(lectureId, target, majorStart, seconds, segmentId, subId);
        run.read(navigationProvider)->closeToc(lectureId);
    });
}

void TocModel::close()
{
    async::guard(tocModelTag, [&] {
        if (m_run)
            m_run->read(navigationProvider)->closeToc(m_lectureId);
    });
}

} // namespace tavoni
