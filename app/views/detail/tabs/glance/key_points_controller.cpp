/*
 * Joins a lecture's notes, majors, boxes and script into rows of cards and carries out the taps
 * made on them. A change in one of these loads runs rebuild(), which works out sections, phase and
 * cards anew, signals what differs and then tries a waiting jump. Jumps also arrive directly from
 * their notifier and are carried out a frame after they are taken. The tap methods get plain row
 * numbers from QML and check them against the current cards, since a rebuild may have replaced
 * those meanwhile.
 */
#include "app/views/detail/tabs/glance/key_points_controller.h"

#include "app/models/lecture_actions.h"
#include "app/providers/lecture_completed_provider.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/navigation_state.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/services/export/export_service.h"
#include "app/services/library/result_data_service.h"
#include "app/views/detail/tabs/note_actions.h"
#include "app/views/detail/tabs/reading_list.h"
#include "app/views/detail/tabs/reading_tab_list.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "platform/state/service.h"

#include <QHash>

namespace tavoni {

namespace {

const QString keyPointsControllerTag = QStringLiteral("[KeyPoints] ");

// A card jumped to comes to 5 % of the list; the list's own top padding, kept by the glide back to the top.
constexpr double kJumpLine = 0.05;
constexpr double kTopPadding = 12;

// A missing load and one without a value both give an empty list, so rebuild() needs no separate
// case for them.
template<class T> QList<T> valueOrEmpty(const ResultLoad<QList<T>> *load)
{
    return load ? load->value().value_or(QList<T> {}) : QList<T> {};
}

// A missing load counts as loading, not as empty, so it is not mistaken for a lecture that has no
// rows.
template<class T> AsyncListState listStateOf(const ResultLoad<QList<T>> *load)
{
    return load ? asyncListStateOf(*load) : AsyncListState { .loading = true };
}

std::optional<int> asInt(const std::optional<qint64> &id)
{
    return id ? std::optional<int>(int(*id)) : std::nullopt;
}

} // namespace

KeyPointsController::KeyPointsController(QObject *parent)
    : ReadingTabController(ListUse::own, parent)
    , m_flash(new SubtopicFlashState(this))
{
}

KeyPointsController::~KeyPointsController()
{
    dropConnections();
}

void KeyPointsController::lectureReplaced()
{
    // Another lecture's jumps carry their own numbers.
    m_lastJumpNonce.reset();
}

void KeyPointsController::setActive(bool active)
{
    async::guard(keyPointsControllerTag, [&] {
        if (active == m_active)
            return;
        // Eligibility also depends on the phase and the notes, so it is compared before and after:
        // selecting the tab while the cards still load signals isActive alone.
        const bool eligible = openedEligible();
        m_active = active;
        Q_EMIT isActiveChanged();
        if (eligible != openedEligible())
            Q_EMIT openedEligibleChanged();
    });
}

KeyPointsBody KeyPointsController::body() const
{
    switch (m_phase) {
    case KeyPointsPhase::failed:
        return KeyPointsBody::failed;
    case KeyPointsPhase::loading:
        return KeyPointsBody::loading;
    case KeyPointsPhase::empty:
        // The same phase has two faces: with notes present there are just no cards to show,
        // without them there is nothing to make cards from.
        return m_notes ? KeyPointsBody::empty : KeyPointsBody::noNotes;
    case KeyPointsPhase::ready:
        break;
    }
    return KeyPointsBody::cards;
}

bool KeyPointsController::openedEligible() const
{
    // Cards are not required: a lecture with notes in the empty phase counts too.
    return m_active && m_phase != KeyPointsPhase::loading && m_phase != KeyPointsPhase::failed && m_notes.has_value();
}

void KeyPointsController::attach(state::Container &run)
{
    // The jump listener belongs to the run and is taken here; the listeners in listenLecture()
    // belong to the lecture and are taken anew for each one.
    m_sectionJumps = run.listen(sectionJumpProvider, reconnecting());
    listenLecture();
}

void KeyPointsController::listenLecture()
{
    if (!m_run || m_lectureId.isEmpty()) {
        m_notesData = {};
        m_majors = {};
        m_boxes = {};
        m_script = {};
        m_completed = {};
        // Still called with nothing to listen to, because its rebuild() is what replaces the
        // former lecture's cards and phase.
        connectAll();
        return;
    }
    m_notesData = lectureListener(lectureNotesProvider);
    m_majors = lectureListener(majorsDataProvider);
    m_boxes = lectureListener(boxesDataProvider);
    m_script = lectureListener(scriptDataProvider);
    m_completed = lectureListener(lectureCompletedProvider);
    // Comes last because it ends in rebuild(), which reads all of the listeners set above.
    connectAll();
}

void KeyPointsController::connectAll()
{
    dropConnections();
    for (ResultLoadState *data :
        { static_cast<ResultLoadState *>(m_notesData.get()), static_cast<ResultLoadState *>(m_majors.get()),
            static_cast<ResultLoadState *>(m_boxes.get()), static_cast<ResultLoadState *>(m_script.get()) }) {
        if (data)
            keep(connect(data, &ResultLoadState::changed, this,
                async::guarded(keyPointsControllerTag, this, &KeyPointsController::rebuild)));
    }
    // A new jump changes no card, so it goes straight to takeJump() without a rebuild.
    if (SectionJumpNotifier *jumps = m_sectionJumps.get())
        keep(connect(jumps, &SectionJumpNotifier::stateChanged, this,
            async::guarded(keyPointsControllerTag, [this] { takeJump(); })));
    // The loads may already hold values that no further signal will announce, so they are read
    // once right after connecting.
    rebuild();
}

void KeyPointsController::rebuild()
{
    // The body also turns on whether there are notes at all, which changes below.
    const KeyPointsBody bodyBefore = body();
    const bool eligibleBefore = openedEligible();
    LectureNotesNotifier *notes = m_notesData.get();
    // Notes that are loading again or have failed count as absent. m_notes is then emptied, which
    // also ends eligibility and editing until they settle.
    const bool notesSettled = notes && !notes->loading() && !notes->failed();
    m_notes = notesSettled ? notes->value() : std::nullopt;
    m_boxList = valueOrEmpty(m_boxes.get());

    QHash<qint64, double> segmentStarts;
    if (ScriptDataNotifier *script = m_script.get()) {
        for (const ScriptSegment &segment : script->value().value_or(QList<ScriptSegment> {}))
            segmentStarts.insert(segment.id, segment.start);
    }
    // The notes' stamp is passed along with each edit request, so notes without one are not
    // offered for editing.
    const bool notesEditable = m_notes && m_notes->notesUpdatedAt && LectureActions::canManage(m_lectureId);
    m_sections = keyPointsSectionsOf(m_notes ? std::optional<QString>(m_notes->detailedMarkdown) : std::nullopt,
        valueOrEmpty(m_majors.get()), m_boxList);
    QList<KeyPointsCard> cards = keyPointsCardsOf(m_sections, segmentStarts, notesEditable);

    ResultDataService *results = m_run ? m_run->read(resultDataServiceProvider)->get() : nullptr;
    const KeyPointsLoads loads {
        .notesSettled = notesSettled,
        .notesFailed = notes && notes->failed(),
        .majors = listStateOf(m_majors.get()),
        .boxes = listStateOf(m_boxes.get()),
        .completed = m_completed && m_completed->completed(),
        .boxesLoadFailed = results && results->boxesLoadFailed(m_lectureId),
    };
    // Worked out before the cards are moved into the model below, after which the local list must
    // not be read.
    const KeyPointsPhase phase = keyPointsPhaseOf(loads, !cards.isEmpty());

    m_phase = phase;
    // Cards are known by their place, so an edit of one box redraws only its card.
    m_cards.setRows(std::move(cards));
    // Both signals wait until phase, notes and rows are all in place, so a handler that reads back
    // sees one consistent state.
    if (body() != bodyBefore)
        Q_EMIT bodyChanged();
    if (openedEligible() != eligibleBefore)
        Q_EMIT openedEligibleChanged();
    // A jump requested before the cards were ready gets its chance here.
    takeJump();
}

void KeyPointsController::takeJump()
{
    // A jump waits until the cards are there; it is taken once, by its nonce.
    if (!m_sectionJumps || m_phase != KeyPointsPhase::ready)
        return;
    const std::optional<SectionJumpRequest> &request = m_sectionJumps->state();
    if (!request || request->lectureId != m_lectureId || request->tab != SectionJumpTab::keyPoints
        || m_lastJumpNonce == request->nonce)
        return;
    // Noted now although the request is consumed a frame later: a rebuild in between calls
    // takeJump() again and would otherwise take the same request twice.
    m_lastJumpNonce = request->nonce;
    const KeyPointsJump landing = keyPointsJumpOf(cards(), *request);
    // The key is copied out now because the cards may be rebuilt before the next frame. It stays
    // empty when the jump leads to a card as a whole.
    const QString pointKey
        = landing.card >= 0 && landing.point ? cards()[landing.card].points[*landing.point].anchorKey : QString();
    const int nonce = request->nonce;
    afterFrame([this, landing, pointKey, nonce] {
        // The list is looked up inside the step, since it may be attached or detached during the
        // frame waited for.
        ReadingList *mover = readingList()->mover();
        if (landing.card >= 0 && mover && mover->attached()) {
            if (pointKey.isEmpty()) {
                // An earlier placement is cancelled first so that it does not compete with this
                // jump. In a list 600 high the card lands 30 below the top.
                mover->cancelPlacement();
                mover->jumpTo(landing.card, kJumpLine);
            } else {
                const QPointer<KeyPointsController> self(this);
                // The flash waits for the placement to report back, and the controller may be gone
                // by then, hence the guarded pointer.
                mover->place(pointKey, landing.card, [self, pointKey] {
                    if (self)
                        self->m_flash->trigger(pointKey, SubtopicFlashKind::arrival);
                });
            }
        }
        // A place that is not there is dropped quietly, but the jump is used up all the same.
        if (m_sectionJumps)
            m_sectionJumps->consume(nonce);
    });
}

void KeyPointsController::afterFrame(std::function<void()> step)
{
    FrameScheduler *frames = readingList()->frames();
    if (!frames)
        return;
    // Steps may capture a bare this, as takeJump() does. This check is what keeps such a step from
    // running on a destroyed controller.
    const QPointer<KeyPointsController> self(this);
    frames->afterNextFrame(m_tab, [self, step = std::move(step)] {
        if (self)
            step();
    });
}

// Gives null for a row outside the list. The pointer leads into the model's own rows, so it must
// not be used after anything that may rebuild them.
const KeyPointsCard *KeyPointsController::cardAt(int card) const
{
    return card >= 0 && card < cards().size() ? &cards()[card] : nullptr;
}

void KeyPointsController::playCard(int card)
{
    async::guard(keyPointsControllerTag, [&] {
        const KeyPointsCard *shown = cardAt(card);
        if (!m_run || !shown || !shown->start)
            return;
        seekLectureTo(*m_run, m_tab, m_youtube, m_lectureId, *shown->start);
    });
}

void KeyPointsController::playPoint(int card, int point)
{
    async::guard(keyPointsControllerTag, [&] {
        const KeyPointsCard *shown = cardAt(card);
        if (!m_run || !shown || point < 0 || point >= shown->points.size())
            return;
        const KeyPoint &tapped = shown->points[point];
        // The point's own start wins over the card's: with 95 for the point and 60 for the card it
        // plays from 95, and without the point's from 60.
        const std::optional<double> from = tapped.subStart ? tapped.subStart : shown->start;
        if (!from)
            return;
        // Flashes only once a time is known, so a tap that cannot play anything shows nothing.
        m_flash->trigger(tapped.anchorKey, SubtopicFlashKind::tap);
        seekLectureTo(*m_run, m_tab, m_youtube, m_lectureId, *from);
    });
}

void KeyPointsController::tapPointLabel(int card, int point)
{
    async::guard(keyPointsControllerTag, [&] {
        const KeyPointsCard *shown = cardAt(card);
        if (!shown || point < 0 || point >= shown->points.size())
            return;
        // A label tied to a subtopic leads to its place in the notes; one without a subtopic plays
        // the card from its start.
        if (shown->points[point].subIndex)
            goToNotes(card, point);
        else
            playCard(card);
    });
}

void KeyPointsController::goToNotes(int card, int point)
{
    async::guard(keyPointsControllerTag, [&] {
        const KeyPointsCard *shown = cardAt(card);
        // The jump names its target by the major's start, so a section without one cannot be
        // reached.
        if (!m_run || !shown || !shown->section.majorStart)
            return;
        const NoteSection &section = shown->section;
        std::optional<qint64> subId;
        // A point or subtopic out of range does not stop the jump, it only leaves the subtopic
        // out: index 2 with two ids goes to the major itself.
        if (point >= 0 && point < shown->points.size()) {
            const std::optional<int> sub = shown->points[point].subIndex;
            if (sub && *sub >= 0 && *sub < section.subIds.size())
                subId = section.subIds[*sub];
        }
        // Copies: what follows may rebuild the cards under the reference.
        const double majorStart = *section.majorStart;
        const std::optional<int> segmentId = asInt(section.segmentId);
        pauseLecture(*m_run, m_youtube, m_lectureId);
        // The notes tab is selected before the jump is posted, so the request is made with its
        // target tab already chosen.
        m_run->read(navigationProvider)->selectRead(m_lectureId, ReadTab::notes);
        m_run->read(sectionJumpProvider)
            ->request(m_lectureId, SectionJumpTab::notes, majorStart, majorStart, segmentId, asInt(subId), true);
    });
}

void KeyPointsController::editCard(int card)
{
    async::guard(keyPointsControllerTag, [&] {
        const KeyPointsCard *shown = cardAt(card);
        // canEdit must imply that the section has a major index, because the index is dereferenced
        // below without a check of its own.
        if (!shown || !shown->canEdit || !m_notes)
            return;
        // Sections, boxes, notes text and stamp were all set by the same rebuild(), so the stamp
        // belongs to the text being edited.
        MajorEditorRequest request {
            .boxMarkdown = shown->section.boxMd,
            .boxes = m_boxList,
            .isYoutube = m_youtube,
            .lectureId = m_lectureId,
            .majorIndex = *shown->section.majorIndex,
            .majorStarts = majorStartsOf(m_sections),
            .notesMarkdown = m_notes->detailedMarkdown,
            .scope = NoteEditScope::box,
            .notesUpdatedAt = m_notes->notesUpdatedAt,
        };
        async::spawn(openMajorEditor(this, std::move(request)), QStringLiteral("[KeyPoints] edit: "));
    });
}

QString KeyPointsController::lectureTitle() const
{
    if (!m_run)
        return {};
    // Looked up at each call, so a renamed lecture is copied under its present title. A lecture
    // that is not in the list gives an empty title.
    for (const Lecture &lecture : m_run->read(lectureListProvider)->lectures()) {
        if (lecture.id == m_lectureId)
            return lecture.title;
    }
    return {};
}

void KeyPointsController::copyCard(int card)
{
    async::guard(keyPointsControllerTag, [&] {
        const KeyPointsCard *shown = cardAt(card);
        if (!m_run || !shown)
            return;
        copyKeyPointsText(
            *m_run, this, ExportService::coreBoxCopyMarkdown(shown->pairing.boxMarkdown, lectureTitle(), shown->title));
    });
}

void KeyPointsController::retry()
{
    async::guard(keyPointsControllerTag, [&] {
        if (m_notesData)
            m_notesData.invalidate();
        // Majors and boxes are loaded again along with the notes, since the cards are built from
        // all three; the script is left as it is.
        reloadSections();
    });
}

void KeyPointsController::reloadSections()
{
    async::guard(keyPointsControllerTag, [&] {
        // A listener is empty while no lecture is set, and then there is nothing to invalidate.
        if (m_majors)
            m_majors.invalidate();
        if (m_boxes)
            m_boxes.invalidate();
    });
}

void KeyPointsController::goToTop()
{
    async::guard(keyPointsControllerTag, [&] {
        ReadingList *mover = readingList()->mover();
        // The placement is cancelled only when the glide reports success; otherwise a placement
        // under way goes on.
        if (mover && mover->attached() && mover->glideToTop(kTopPadding))
            mover->cancelPlacement();
    });
}

} // namespace tavoni
