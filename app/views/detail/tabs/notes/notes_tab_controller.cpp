/*
 * Turns a lecture's notes, majors, key-point boxes and script into the cards of the notes tab, and
 * carries out taps on them. attach() builds the NotesFollow and starts listening to the jump
 * providers; listenLecture() then takes the lecture's own providers, and connectAll() wires their
 * signals. Data changes lead to rebuild(), which picks the body state, fills the sections and
 * cards, publishes changed properties, takes waiting jumps and follows the playing section. Cards
 * and sections share one index, so a card number from QML also finds its section.
 */
#include "app/views/detail/tabs/notes/notes_tab_controller.h"

#include "app/models/lecture_actions.h"
#include "app/providers/navigation_state.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/playback/current_playback.h"
#include "app/providers/playback/follow_resume.h"
#include "app/providers/script/script_data.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/detail/tabs/note_actions.h"
#include "app/views/detail/tabs/notes/note_card.h"
#include "app/views/detail/tabs/notes/notes_follow.h"
#include "app/views/detail/tabs/notes/notes_tab_logic.h"
#include "app/views/detail/tabs/reading_tab_list.h"
#include "app/views/detail/tabs/script/segment_tap_marks.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "app/views/detail/tabs/tab_top_glide.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <chrono>
#include <utility>

namespace tavoni {

namespace {

const QString notesTabControllerTag = QStringLiteral("[NotesTab] ");

/// The current value of a list result, or `kept` while it loads again or after it failed.
template<class Notifier, class T> void takeSettled(Notifier *notifier, QList<T> &kept)
{
    // A settled result without a value empties the list; a missing notifier leaves it as it was.
    if (notifier && !notifier->loading() && !notifier->failed())
        kept = notifier->value().value_or(QList<T> {});
}

} // namespace

// The flash and press helpers are children of this object, which QObject deletes only after the
// destructor body has reset m_follow, so the hooks never meet a deleted helper.
NotesTabController::NotesTabController(QObject *parent)
    : ReadingTabController(ListUse::own, parent)
    , m_flash(new SubtopicFlashState(this))
    , m_presses(new SegmentTapMarks(this))
{
    connect(m_presses, &SegmentTapMarks::changed, this, &NotesTabController::pressedChanged);
    // Whether the notes may be edited turns on the lecture too, also before a run serves the tab.
    connect(this, &ReadingTabController::lectureIdChanged, this,
        async::guarded(notesTabControllerTag, this, &NotesTabController::publish));
}

NotesTabController::~NotesTabController()
{
    dropConnections();
    // The list holds a pointer to the gate, which lives inside m_follow, so it has to be taken off
    // the list before m_follow goes.
    if (m_follow)
        readingList()->removeSink(&m_follow->gate());
    m_follow.reset();
}

void NotesTabController::lectureReplaced()
{
    // Another lecture's jumps carry their own numbers.
    if (m_follow)
        m_follow->forgetJumps();
}

void NotesTabController::tabReplaced()
{
    // attach() hands over m_tab as well, so the follow has the right item whichever of the two
    // happens first.
    if (m_follow)
        m_follow->setItem(m_tab);
}

bool NotesTabController::canEdit() const
{
    // Notes without an update time cannot be edited; editCard() hands that time to the editor as
    // the state the edit starts from.
    return m_notes && m_notes->notesUpdatedAt && LectureActions::canManage(m_lectureId);
}

QVariantList NotesTabController::pressedCards() const
{
    return m_presses->pressedIds();
}

void NotesTabController::attach(state::Container &run)
{
    ReadingTabList *list = readingList();
    // The hooks capture `this` without a check because m_follow, which keeps them, is owned here
    // and reset in the destructor.
    NotesFollow::Hooks hooks {
        .consumeSectionJump =
            [this](int nonce) {
                if (m_sectionJumps)
                    m_sectionJumps->consume(nonce);
            },
        .consumeNoteJump =
            [this](int nonce) {
                if (m_noteJumps)
                    m_noteJumps->consume(nonce);
            },
        .tell =
            [this](const QString &message) {
                if (SnackBarHost *bars = SnackBarHost::of(this))
                    bars->show({ .message = message, .duration = std::chrono::seconds(4) });
            },
        .flash = [this](const QString &key) { m_flash->trigger(key, SubtopicFlashKind::arrival); },
        .onHold =
            [this] {
                if (m_resume)
                    m_resume->markHoldBaseline();
            },
        .glideWholeToTop = [this] { return m_tab && TabTopGlide::glideToTop(m_tab); },
    };
    // Must exist before listenLecture(), since the resume handler connected there uses m_follow
    // without testing it.
    m_follow = std::make_unique<NotesFollow>(*list->mover(), *list->frames(), async::timers(), std::move(hooks));
    m_follow->setItem(m_tab);
    list->addSink(&m_follow->gate());

    // The jump providers are shared by all lectures, so they are listened to here and not per
    // lecture; NotesFollow drops requests that name another lecture.
    m_sectionJumps = run.listen(sectionJumpProvider, reconnecting());
    m_noteJumps = run.listen(noteJumpProvider, reconnecting());
    listenLecture();
}

void NotesTabController::listenLecture()
{
    // Cleared first because rebuild() keeps old notes, majors and boxes while new ones load, which
    // would show the previous lecture's text under the new one.
    m_notes.reset();
    m_shownMajors.clear();
    m_shownBoxes.clear();
    if (!m_run || m_lectureId.isEmpty()) {
        m_notesData = {};
        m_script = {};
        m_majors = {};
        m_boxes = {};
        m_playback = {};
        m_resume = {};
        // Connecting without providers still runs rebuild(), which brings the tab back to its
        // loading state.
        connectAll();
        return;
    }
    m_notesData = lectureListener(lectureNotesProvider);
    m_script = lectureListener(scriptDataProvider);
    m_majors = lectureListener(majorsDataProvider);
    m_boxes = lectureListener(boxesDataProvider);
    m_playback = lectureListener(currentPlaybackProvider);
    m_resume = lectureListener(followResumeProvider);
    connectAll();
}

void NotesTabController::connectAll()
{
    // Old connections go first; otherwise each reconnect would add one more rebuild per change.
    dropConnections();
    for (ResultLoadState *data :
        { static_cast<ResultLoadState *>(m_notesData.get()), static_cast<ResultLoadState *>(m_script.get()),
            static_cast<ResultLoadState *>(m_majors.get()), static_cast<ResultLoadState *>(m_boxes.get()) }) {
        if (data)
            keep(connect(data, &ResultLoadState::changed, this,
                async::guarded(notesTabControllerTag, this, &NotesTabController::rebuild)));
    }
    if (CurrentPlaybackNotifier *playback = m_playback.get()) {
        keep(connect(playback, &CurrentPlaybackNotifier::changed, this, async::guarded(notesTabControllerTag, [this] {
            // A word changing within the segment changes nothing here.
            const PlaybackRecord &record = m_playback->record();
            // Compared with what followPlaying() last stored, so a record that moves within one
            // segment costs no search for the section.
            if (record.segmentId != m_playingSegment || record.following != m_following)
                followPlaying();
        })));
    }
    if (FollowResumeNotifier *resume = m_resume.get()) {
        keep(connect(resume, &FollowResumeNotifier::rung, this, async::guarded(notesTabControllerTag, [this] {
            // The signal only marks the release; followPlaying() right after it carries it out
            // when the cards are shown, and otherwise it waits until they are.
            m_follow->resumeSignalled();
            followPlaying();
        })));
    }
    if (SectionJumpNotifier *jumps = m_sectionJumps.get())
        keep(connect(jumps, &SectionJumpNotifier::stateChanged, this,
            async::guarded(notesTabControllerTag, [this] { takeJumps(); })));
    if (NoteJumpNotifier *jumps = m_noteJumps.get())
        keep(connect(jumps, &NoteJumpNotifier::stateChanged, this,
            async::guarded(notesTabControllerTag, [this] { takeJumps(); })));
    // Values that were ready before the connections were made send no further signal, so they are
    // picked up here.
    rebuild();
}

void NotesTabController::rebuild()
{
    LectureNotesNotifier *notes = m_notesData.get();
    takeSettled(m_majors.get(), m_shownMajors);
    takeSettled(m_boxes.get(), m_shownBoxes);
    // The notes stay on screen while they load again.
    if (notes && !notes->loading())
        m_notes = notes->value();
    else if (!notes)
        m_notes.reset();

    // The order of the tests decides: kept notes let a reload pass the first one, a failure wins
    // over kept text, a settled result without notes is empty, and notes of nothing but white
    // space are blank. Without a notifier the tab counts as loading.
    NotesTabBody body = NotesTabBody::loading;
    if (notes && notes->loading() && !m_notes)
        body = NotesTabBody::loading;
    else if (notes && notes->failed())
        body = NotesTabBody::failed;
    else if (!m_notes)
        body = notes ? NotesTabBody::empty : NotesTabBody::loading;
    else if (m_notes->detailedMarkdown.trimmed().isEmpty())
        body = NotesTabBody::blank;
    else
        body = NotesTabBody::whole;

    m_sections.clear();
    QList<NoteCard> cards;
    if (body == NotesTabBody::whole) {
        const ResolvedNoteSections resolved
            = resolveNoteSections(m_notes->detailedMarkdown, m_shownMajors, m_shownBoxes);
        // Filled for the whole-text layout too, so that jumps can be looked up there although it
        // has no cards.
        m_sections = resolved.sections;
        if (resolved.layout == NoteLayout::majorCollapsible) {
            body = NotesTabBody::cards;
            QHash<qint64, double> segmentStarts;
            // Until the script is there the map is empty and the cards have no play start; the
            // script's own change signal rebuilds them with one.
            if (ScriptDataNotifier *script = m_script.get()) {
                for (const ScriptSegment &segment : script->value().value_or(QList<ScriptSegment> {}))
                    segmentStarts.insert(segment.id, segment.start);
            }
            // Numbers count majors from 1 while the index counts sections from 0: without a
            // preamble the first card has index 0 and number 1.
            const QList<int> numbers = noteSectionNumbers(m_sections);
            cards.reserve(m_sections.size());
            for (int i = 0; i < m_sections.size(); ++i)
                cards.append(noteCardOf(m_sections[i], numbers[i], i, segmentStarts));
        }
    }
    const bool bodyChangedNow = body != m_body;
    // Stored before takeJumps() and followPlaying(), which both test m_body to see whether there
    // is text to move in.
    m_body = body;
    if (bodyChangedNow)
        Q_EMIT bodyChanged();
    // Sections are known by their place, so an edit of one redraws only its card.
    m_cards.setRows(std::move(cards));
    publish();
    // Jumps come before the follow: a section jump holds the gate, so the follow after it does not
    // queue a scroll away from the target.
    takeJumps();
    followPlaying();
}

void NotesTabController::publish()
{
    Published now { .markdown = markdown(), .notesShown = notesShown(), .canEdit = canEdit() };
    // The new values are stored before any signal goes out, so a handler that leads back here
    // compares against them and does not emit the same change again.
    const Published before = std::exchange(m_published, now);
    if (now.markdown != before.markdown)
        Q_EMIT markdownChanged();
    if (now.notesShown != before.notesShown)
        Q_EMIT notesShownChanged();
    if (now.canEdit != before.canEdit)
        Q_EMIT canEditChanged();
}

void NotesTabController::takeJumps()
{
    // Jumps wait while the notes load, failed or have nothing to show, and are taken once the text is there.
    if (!m_follow || (m_body != NotesTabBody::whole && m_body != NotesTabBody::cards))
        return;
    if (m_noteJumps)
        m_follow->handleNoteJump(m_noteJumps->state(), m_lectureId, m_sections);
    if (m_sectionJumps)
        m_follow->handleSectionJump(m_sectionJumps->state(), m_lectureId, m_sections);
}

void NotesTabController::followPlaying()
{
    const PlaybackRecord record = m_playback ? m_playback->record() : PlaybackRecord {};
    // Stored even when no cards are shown, because the playback handler compares new records with
    // these two.
    m_playingSegment = record.segmentId;
    m_following = record.following;
    if (!m_follow || m_body != NotesTabBody::cards)
        return;
    // Called without an active section too, since update() also settles a pending release while
    // playback is paused.
    m_follow->update(activeNoteSection(m_sections, m_playingSegment, m_following));
}

std::optional<NoteSection> NotesTabController::sectionAt(int card) const
{
    if (card < 0 || card >= m_sections.size())
        return std::nullopt;
    return m_sections.at(card);
}

void NotesTabController::playCard(int card)
{
    async::guard(notesTabControllerTag, [&] {
        const std::optional<NoteSection> section = sectionAt(card);
        // The whole-text layout has sections but no cards, so the index is checked against both.
        if (!m_run || !section || card >= cards().size())
            return;
        const NoteCard shown = cards().at(card);
        if (!shown.playStart)
            return;
        m_presses->tap(card);
        // Marks the card as followed before the seek, so the playback change the seek causes does
        // not scroll the list under the user's finger.
        m_follow->releaseHold(card);
        m_pulseCard = card;
        // Counts up with each play, so playing the same card twice in a row still changes a value.
        ++m_pulseRun;
        Q_EMIT pulseChanged();
        seekLectureTo(*m_run, m_tab, m_youtube, m_lectureId, *shown.playStart);
    });
}

void NotesTabController::playSubtopic(int card, int subtopic)
{
    async::guard(notesTabControllerTag, [&] {
        const std::optional<NoteSection> section = sectionAt(card);
        // A subtopic can lack a start even when its index is in range; without one there is
        // nothing to play, so no flash is shown and the hold stays.
        if (!m_run || !section || subtopic < 0 || subtopic >= section->subStarts.size()
            || !section->subStarts[subtopic])
            return;
        m_flash->trigger(subtopicAnchorKey(card, subtopic), SubtopicFlashKind::tap);
        m_follow->releaseHold(card);
        seekLectureTo(*m_run, m_tab, m_youtube, m_lectureId, *section->subStarts[subtopic]);
    });
}

void NotesTabController::openScript(int card, int subtopic)
{
    async::guard(notesTabControllerTag, [&] {
        const std::optional<NoteSection> section = sectionAt(card);
        // The major's start is needed as well, because the script jump is requested with both
        // times.
        if (!m_run || !section || !section->majorStart || subtopic < 0 || subtopic >= section->subStarts.size()
            || !section->subStarts[subtopic])
            return;
        pauseLecture(*m_run, m_youtube, m_lectureId);
        m_run->read(navigationProvider)->selectRead(m_lectureId, ReadTab::script);
        // The ids can be fewer than the starts: with three starts and two ids, subtopic 2 still
        // jumps, but without an id.
        const std::optional<qint64> subId
            = subtopic < section->subIds.size() ? section->subIds[subtopic] : std::nullopt;
        m_run->read(sectionJumpProvider)
            ->request(m_lectureId, SectionJumpTab::script, *section->majorStart, *section->subStarts[subtopic],
                section->segmentId ? std::optional<int>(int(*section->segmentId)) : std::nullopt,
                subId ? std::optional<int>(int(*subId)) : std::nullopt, true);
    });
}

void NotesTabController::editCard(int card)
{
    async::guard(notesTabControllerTag, [&] {
        const std::optional<NoteSection> section = sectionAt(card);
        // The preamble has no major index, so it cannot be edited from its card.
        if (!section || !section->majorIndex || !m_notes || !canEdit())
            return;
        // Carries the boxes and major starts of the whole lecture, and the notes as stored instead
        // of the card's numbered text, because the editor page is cut out of the full Markdown by
        // major index.
        MajorEditorRequest request {
            .boxMarkdown = section->boxMd,
            .boxes = m_shownBoxes,
            .isYoutube = m_youtube,
            .lectureId = m_lectureId,
            .majorIndex = *section->majorIndex,
            .majorStarts = majorStartsOf(m_sections),
            .notesMarkdown = m_notes->detailedMarkdown,
            .scope = NoteEditScope::body,
            .notesUpdatedAt = m_notes->notesUpdatedAt,
        };
        // The controller itself is the context; openMajorEditor() holds it weakly and stops if it
        // is gone after the permission check.
        async::spawn(openMajorEditor(this, std::move(request)), QStringLiteral("[NotesTab] edit: "));
    });
}

void NotesTabController::copyCard(int card)
{
    async::guard(notesTabControllerTag, [&] {
        // Bounded by the cards and not the sections, since the copied text is kept on the card.
        if (!m_run || card < 0 || card >= cards().size())
            return;
        copyMajorText(*m_run, this, cards().at(card).copyMarkdown);
    });
}

void NotesTabController::retryNotes()
{
    async::guard(notesTabControllerTag, [&] {
        if (m_notesData)
            m_notesData.invalidate();
    });
}

void NotesTabController::reloadSections()
{
    async::guard(notesTabControllerTag, [&] {
        // The shown majors and boxes stay in place while these load again, so the cards do not
        // fall apart in between.
        if (m_majors)
            m_majors.invalidate();
        if (m_boxes)
            m_boxes.invalidate();
    });
}

void NotesTabController::goToTop()
{
    async::guard(notesTabControllerTag, [&] {
        if (m_follow)
            m_follow->goToTop();
    });
}

} // namespace tavoni
