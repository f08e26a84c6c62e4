/*
 * Feeds the script tab from its lecture's providers and passes playback, jumps and taps on to
 * ScriptFollow. attach makes the follow and the listeners that belong to the run, listenLecture
 * those that belong to the lecture, and connectAll wires them and rebuilds. rebuildData then
 * chooses the body, gives the follow its data and fills the row models, while updatePlayback
 * publishes the segment and word to mark. The follow has to exist before the first connectAll,
 * because rebuildData uses it as soon as there is a list to show.
 */
#include "app/views/detail/tabs/script/script_tab_controller.h"

#include "app/navigation/app_lifecycle.h"
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/navigation_state.h"
#include "app/providers/playback/current_playback.h"
#include "app/providers/playback/follow_resume.h"
#include "app/providers/script/script_data.h"
#include "app/services/export/export_service.h"
#include "app/services/library/result_data_service.h"
#include "app/views/detail/player/player_scope.h"
#include "app/views/detail/tabs/note_actions.h"
#include "app/views/detail/tabs/reading_tab_list.h"
#include "app/views/detail/tabs/script/script_follow.h"
#include "app/views/detail/tabs/script/script_row_logic.h"
#include "app/views/detail/tabs/script/segment_tap_marks.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "platform/state/service.h"

#include <chrono>

namespace tavoni {

namespace {

const QString scriptTabControllerTag = QStringLiteral("[ScriptTab] ");

} // namespace

ScriptTabController::ScriptTabController(QObject *parent)
    : ReadingTabController(ListUse::own, parent)
    , m_arrivalFlash(new SubtopicFlashState(this))
    , m_marks(new SegmentTapMarks(this))
{
    connect(m_marks, &SegmentTapMarks::changed, this, &ScriptTabController::marksChanged);
    // Another tab item may be shown otherwise: the word and the waiting jump follow it.
    connect(this, &ReadingTabController::tabChanged, this,
        async::guarded(scriptTabControllerTag, this, &ScriptTabController::visibilityChanged));
}

ScriptTabController::~ScriptTabController()
{
    // Signals are cut first, so no handler runs while the follow is being taken down.
    dropConnections();
    for (const QMetaObject::Connection &connection : m_tabConnections)
        disconnect(connection);
    // The list holds a plain pointer to the gate, which lives inside the follow, so it has to be
    // removed before the follow is destroyed.
    if (m_follow)
        readingList()->removeSink(&m_follow->gate());
    m_follow.reset();
}

void ScriptTabController::lectureReplaced()
{
    // Another lecture in the same tab: nothing followed or tapped of the last one counts.
    if (m_follow) {
        // Segment ids and major indexes of the last lecture must not be compared with those of the
        // new one.
        m_follow->forgetFollowed();
        m_marks->clear();
    }
}

void ScriptTabController::tabReplaced()
{
    // These connections are kept apart from those of connectAll, which drops its own on each
    // reconnect while the tab item stays the same.
    for (const QMetaObject::Connection &connection : m_tabConnections)
        disconnect(connection);
    m_tabConnections.clear();
    if (m_tab) {
        m_tabConnections.push_back(connect(m_tab, &QQuickItem::visibleChanged, this,
            async::guarded(scriptTabControllerTag, this, &ScriptTabController::visibilityChanged)));
        // Passing true creates the attached object if the tab has none yet, so there is something
        // to connect to.
        auto *scope = qobject_cast<ShownScopeAttached *>(qmlAttachedPropertiesObject<ShownScope>(m_tab, true));
        m_tabConnections.push_back(connect(scope, &ShownScopeAttached::changed, this,
            async::guarded(scriptTabControllerTag, this, &ScriptTabController::visibilityChanged)));
    }
    // The first tab item can come before attach, which then sets it on the follow itself.
    if (m_follow)
        m_follow->setItem(m_tab);
}

void ScriptTabController::attach(state::Container &run)
{
    ReadingTabList *list = readingList();
    // The hooks look at the listeners when they are called, so they work on the lecture listened
    // to at that time, and each copes with a listener that is empty.
    ScriptFollow::Hooks hooks {
        .currentSegment = [this] { return m_playback ? m_playback->record().segmentId : std::nullopt; },
        .consumeJump =
            [this](int nonce) {
                if (m_jumps)
                    m_jumps->consume(nonce);
            },
        .onHold =
            [this] {
                if (m_resume)
                    m_resume->markHoldBaseline();
            },
    };
    // Both the mover and the frame scheduler come from the list's own attach, which must have run
    // before this.
    m_follow = std::make_unique<ScriptFollow>(*list->mover(), *list->frames(), async::timers(), std::move(hooks));
    m_follow->setItem(m_tab);
    connect(m_follow.get(), &ScriptFollow::arrivedAtSubsection, this,
        async::guarded(scriptTabControllerTag, [this](qint64 subsection) {
            m_arrivalFlash->trigger(ScriptRowLogic::subsectionKey(subsection), SubtopicFlashKind::arrival);
        }));
    // Through this the gate learns of the user's scrolling; the destructor takes it out again.
    list->addSink(&m_follow->gate());

    // Jumps and audio belong to the run, not to a lecture, so they are listened to once here. They
    // come before listenLecture because its connectAll connects to m_jumps.
    m_jumps = run.listen(sectionJumpProvider, reconnecting());
    m_audio = run.listen(audioProvider, reconnecting());
    if (AppLifecycleSource *lifecycle = run.read(appLifecycleProvider)->get()) {
        // Not handed to keep, so it outlives the reconnects that a new provider instance or
        // lecture causes.
        connect(lifecycle, &AppLifecycleSource::stateChanged, this,
            async::guarded(scriptTabControllerTag, [this](AppLifecycleState state) {
                // Coming back while audio is loaded: the player may have moved on while the window was away.
                if (state == AppLifecycleState::resumed && m_audio && m_audio->isLoaded())
                    m_follow->refollowAfterFrame();
            }));
    }
    listenLecture();
    m_follow->refollowAfterFrame();
}

void ScriptTabController::listenLecture()
{
    // rebuildData keeps the shown script while a new one loads. Without this reset, the last
    // lecture's text would stay up under the new lecture.
    m_shownScript.reset();
    m_shownMajors.clear();
    if (!m_run || m_lectureId.isEmpty()) {
        m_script = {};
        m_majors = {};
        m_words = {};
        m_playback = {};
        m_resume = {};
        // Still called with nothing to listen to: it drops the old connections and rebuilds the
        // tab as empty.
        connectAll();
        return;
    }
    m_script = lectureListener(scriptDataProvider);
    m_majors = lectureListener(majorsDataProvider);
    m_words = lectureListener(scriptWordsProvider);
    m_playback = lectureListener(currentPlaybackProvider);
    m_resume = lectureListener(followResumeProvider);
    connectAll();
}

void ScriptTabController::connectAll()
{
    // Dropped first, or a listener that kept its instance would be connected twice and run its
    // handlers twice.
    dropConnections();
    if (ScriptDataNotifier *script = m_script.get())
        keep(connect(script, &ResultLoadState::changed, this,
            async::guarded(scriptTabControllerTag, this, &ScriptTabController::rebuildData)));
    if (MajorsDataNotifier *majors = m_majors.get())
        keep(connect(majors, &ResultLoadState::changed, this,
            async::guarded(scriptTabControllerTag, this, &ScriptTabController::rebuildData)));
    if (CurrentPlaybackNotifier *playback = m_playback.get()) {
        keep(connect(playback, &CurrentPlaybackNotifier::changed, this, async::guarded(scriptTabControllerTag, [this] {
            // The follow gets each record, even when updatePlayback finds nothing new to publish.
            m_follow->followTo(m_playback->record().segmentId);
            updatePlayback();
        })));
    }
    if (FollowResumeNotifier *resume = m_resume.get())
        keep(connect(resume, &FollowResumeNotifier::rung, this,
            async::guarded(scriptTabControllerTag, [this] { m_follow->releaseHold(); })));
    if (SectionJumpNotifier *jumps = m_jumps.get())
        keep(connect(jumps, &SectionJumpNotifier::stateChanged, this,
            async::guarded(scriptTabControllerTag, this, &ScriptTabController::takeSectionJump)));
    // Connecting reports only later changes, so the state the providers already have is read here.
    rebuildData();
    updatePlayback();
}

void ScriptTabController::rebuildData()
{
    // Either notifier may be null, which happens without a run or a lecture.
    ScriptDataNotifier *script = m_script.get();
    MajorsDataNotifier *majors = m_majors.get();
    // The script stays on screen while it loads again; the majors also when loading them again failed.
    if (!script || !script->loading())
        m_shownScript = script ? script->value() : std::nullopt;
    // Loaded majors without a value become an empty list, whereas a load that is running or failed
    // leaves the last ones in place.
    if (majors && !majors->loading() && !majors->failed())
        m_shownMajors = majors->value().value_or(QList<Major> {});
    ResultDataService *results = m_run ? m_run->read(resultDataServiceProvider)->get() : nullptr;
    const bool awaitingDownload = results && results->isScriptAwaitingDownload(m_lectureId);
    // Loading is reported only while there is no script to show, so a reload with text on screen
    // does not count as loading here.
    const ScriptBody body = scriptBodyFor(
        script && script->loading() && !m_shownScript, script && script->failed(), m_shownScript, awaitingDownload);

    // Stays empty for any body other than the list, which clears both models further down.
    ScriptTabRows rows;
    if (body == ScriptBody::list) {
        // The follow works out the grouping from this data, so it has to be set before grouped()
        // is read below.
        m_follow->setData(*m_shownScript, m_shownMajors);
        rows
            = scriptTabRows(*m_shownScript, m_shownMajors, m_words ? m_words->words() : QHash<qint64, SegmentWords> {});
    }
    // A body without a list counts as flat, so a grouped script that gives way to another body
    // also switches the layout.
    const bool grouped = body == ScriptBody::list && m_follow->grouped();
    if (grouped != m_grouped) {
        // The list's model and delegate follow the layout: they change while both models are empty, so no row is
        // ever made by the other layout's delegate.
        m_majorRows.setRows({});
        m_lineRows.setLines({});
        m_grouped = grouped;
        Q_EMIT groupedChanged();
    }
    if (body != m_body) {
        // Set before takeSectionJump at the end, which acts only when the body is the list.
        m_body = body;
        Q_EMIT bodyChanged();
    }
    // A major is known by its place, a segment by its id.
    m_majorRows.setRows(std::move(rows.majors));
    m_lineRows.setLines(std::move(rows.lines));
    // A jump that was requested while the script was still loading is taken up now that the rows
    // are there.
    takeSectionJump();
}

QVariantList ScriptTabController::pressedIds() const
{
    return m_marks->pressedIds();
}

QVariantList ScriptTabController::flashingIds() const
{
    return m_marks->flashingIds();
}

void ScriptTabController::updatePlayback()
{
    // Without a playback listener an empty record is used, which clears the marks.
    const PlaybackRecord record = m_playback ? m_playback->record() : PlaybackRecord {};
    // A hidden tab leaves the word out, so word by word playback redraws only the tab in view.
    const std::optional<int> word = shown() ? record.wordIndex : std::nullopt;
    // If a hidden tab's word moves from 4 to 5, both count as none, so nothing is signalled until
    // the segment changes or the tab is shown.
    if (record.segmentId == m_shownSegment && word == m_shownWord)
        return;
    m_shownSegment = record.segmentId;
    m_shownWord = word;
    Q_EMIT playbackChanged();
}

// A tab coming into view gets back the word it left out and takes a jump it had left waiting.
void ScriptTabController::visibilityChanged()
{
    updatePlayback();
    takeSectionJump();
}

void ScriptTabController::takeSectionJump()
{
    // Without a list to move, the request is left unconsumed and looked at again at the next
    // rebuild.
    if (m_follow && m_jumps && m_body == ScriptBody::list)
        m_follow->handleSectionJump(m_jumps->state(), m_lectureId, shown());
}

bool ScriptTabController::shown() const
{
    // isVisible is already false when a parent item is hidden; the tab's ShownScope has to agree
    // as well.
    return m_tab && m_tab->isVisible() && ShownScope::of(m_tab);
}

void ScriptTabController::tapSegment(qint64 segmentId, int wordIndex)
{
    async::guard(scriptTabControllerTag, [&] {
        if (!m_follow || !m_run || !m_shownScript)
            return;
        // The row passes only an id, so the segment is looked up in the script on screen; an id no
        // longer in it is ignored.
        const auto segment = std::find_if(m_shownScript->cbegin(), m_shownScript->cend(),
            [segmentId](const ScriptSegment &candidate) { return candidate.id == segmentId; });
        if (segment == m_shownScript->cend())
            return;
        // Called before the seek, yet the follow it restarts waits a frame, so it reads the
        // playback record after the seek has been requested.
        m_follow->releaseHold();
        m_marks->tap(segmentId);
        const double target = seekTargetFor(*segment, wordIndex < 0 ? std::nullopt : std::optional<int>(wordIndex));
        seekLecturePlayer(*m_run, m_youtube, m_lectureId, target);
    });
}

void ScriptTabController::copyMajor(int majorIndex)
{
    async::guard(scriptTabControllerTag, [&] {
        // The index comes from outside and the majors may have changed since: with 3 majors only 0
        // to 2 pass.
        if (!m_run || !m_shownScript || majorIndex < 0 || majorIndex >= m_shownMajors.size())
            return;
        copyMajorText(*m_run, this,
            ExportService::scriptMajorToMarkdown(
                m_shownMajors.at(majorIndex), majorIndex, m_shownMajors, *m_shownScript));
    });
}

void ScriptTabController::retryScript()
{
    // Only the script is loaded again; the majors keep their state. The invalidated provider
    // returns as a new instance and connectAll picks it up.
    async::guard(scriptTabControllerTag, [&] {
        if (m_script)
            m_script.invalidate();
    });
}

void ScriptTabController::reloadAll()
{
    // Each listener is checked by itself, so one that is empty does not keep the other from
    // reloading.
    async::guard(scriptTabControllerTag, [&] {
        if (m_script)
            m_script.invalidate();
        if (m_majors)
            m_majors.invalidate();
    });
}

void ScriptTabController::goToTop()
{
    async::guard(scriptTabControllerTag, [&] {
        // There is nothing to glide before attach has made the follow.
        if (m_follow)
            m_follow->goToTop();
    });
}

} // namespace tavoni
