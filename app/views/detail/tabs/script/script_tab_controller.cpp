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

const QString kTag = QStringLiteral("[ScriptTab] ");

} // namespace

ScriptTabController::ScriptTabController(QObject *parent)
    : QObject(parent)
    , m_list(new ReadingTabList(this))
    , m_arrivalFlash(new SubtopicFlashState(this))
    , m_marks(new SegmentTapMarks(this))
{
    connect(m_marks, &SegmentTapMarks::changed, this, &ScriptTabController::marksChanged);
    connect(m_list, &ReadingTabList::listChanged, this, &ScriptTabController::listChanged);
}

ScriptTabController::~ScriptTabController()
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    for (const QMetaObject::Connection &connection : m_tabConnections)
        disconnect(connection);
    if (m_follow)
        m_list->removeSink(&m_follow->gate());
    m_follow.reset();
}

void ScriptTabController::setLectureId(const QString &lectureId)
{
    if (lectureId == m_lectureId)
        return;
    m_lectureId = lectureId;
    if (m_follow) {
        // Another lecture in the same tab: nothing followed or tapped of the last one counts.
        m_follow->forgetFollowed();
        m_marks->clear();
        listenLecture();
    }
    Q_EMIT lectureIdChanged();
}

void ScriptTabController::setYoutube(bool youtube)
{
    if (youtube == m_youtube)
        return;
    m_youtube = youtube;
    Q_EMIT youtubeChanged();
}

void ScriptTabController::setTab(QQuickItem *tab)
{
    if (tab == m_tab)
        return;
    for (const QMetaObject::Connection &connection : m_tabConnections)
        disconnect(connection);
    m_tabConnections.clear();
    m_tab = tab;
    if (tab) {
        m_tabConnections.push_back(
            connect(tab, &QQuickItem::visibleChanged, this, &ScriptTabController::visibilityChanged));
        auto *scope = qobject_cast<ShownScopeAttached *>(qmlAttachedPropertiesObject<ShownScope>(tab, true));
        m_tabConnections.push_back(
            connect(scope, &ShownScopeAttached::changed, this, &ScriptTabController::visibilityChanged));
    }
    if (m_follow)
        m_follow->setItem(tab);
    Q_EMIT tabChanged();
    visibilityChanged();
}

QQuickItem *ScriptTabController::list() const
{
    return m_list->list();
}

ScrollAnchorRegistry *ScriptTabController::anchorRegistry() const
{
    return m_list->registry();
}

void ScriptTabController::setList(QQuickItem *list)
{
    m_list->setList(list);
}

void ScriptTabController::componentComplete()
{
    if (state::Container *run = state::containerServing(this))
        attach(*run);
}

void ScriptTabController::attach(state::Container &run)
{
    m_run = &run;
    m_list->attach(run, m_tab);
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
    m_follow = std::make_unique<ScriptFollow>(*m_list->mover(), *m_list->frames(), async::timers(), std::move(hooks));
    m_follow->setItem(m_tab);
    connect(m_follow.get(), &ScriptFollow::arrivedAtSubsection, this, async::guarded(kTag, [this](qint64 subsection) {
        m_arrivalFlash->trigger(ScriptRowLogic::subsectionKey(subsection), SubtopicFlashKind::arrival);
    }));
    m_list->addSink(&m_follow->gate());

    const auto again = [self = QPointer<ScriptTabController>(this)] {
        if (self)
            self->connectAll();
    };
    m_jumps = run.listen(sectionJumpProvider, again);
    m_audio = run.listen(audioProvider, again);
    if (AppLifecycleSource *lifecycle = run.read(appLifecycleProvider)->get()) {
        connect(
            lifecycle, &AppLifecycleSource::stateChanged, this, async::guarded(kTag, [this](AppLifecycleState state) {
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
    m_shownScript.reset();
    m_shownMajors.clear();
    if (!m_run || m_lectureId.isEmpty()) {
        m_script = {};
        m_majors = {};
        m_words = {};
        m_playback = {};
        m_resume = {};
        connectAll();
        return;
    }
    const auto again = [self = QPointer<ScriptTabController>(this)] {
        if (self)
            self->connectAll();
    };
    m_script = m_run->listen(scriptDataProvider, m_lectureId, again);
    m_majors = m_run->listen(majorsDataProvider, m_lectureId, again);
    m_words = m_run->listen(scriptWordsProvider, m_lectureId, again);
    m_playback = m_run->listen(currentPlaybackProvider, m_lectureId, again);
    m_resume = m_run->listen(followResumeProvider, m_lectureId, again);
    connectAll();
}

void ScriptTabController::connectAll()
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    if (ScriptDataNotifier *script = m_script.get())
        m_connections.push_back(connect(script, &ResultLoadState::changed, this, &ScriptTabController::rebuildData));
    if (MajorsDataNotifier *majors = m_majors.get())
        m_connections.push_back(connect(majors, &ResultLoadState::changed, this, &ScriptTabController::rebuildData));
    if (CurrentPlaybackNotifier *playback = m_playback.get()) {
        m_connections.push_back(connect(playback, &CurrentPlaybackNotifier::changed, this, async::guarded(kTag, [this] {
            m_follow->followTo(m_playback->record().segmentId);
            updatePlayback();
        })));
    }
    if (FollowResumeNotifier *resume = m_resume.get())
        m_connections.push_back(connect(
            resume, &FollowResumeNotifier::rung, this, async::guarded(kTag, [this] { m_follow->releaseHold(); })));
    if (SectionJumpNotifier *jumps = m_jumps.get())
        m_connections.push_back(
            connect(jumps, &SectionJumpNotifier::stateChanged, this, &ScriptTabController::takeSectionJump));
    rebuildData();
    updatePlayback();
}

void ScriptTabController::rebuildData()
{
    ScriptDataNotifier *script = m_script.get();
    MajorsDataNotifier *majors = m_majors.get();
    // The script stays on screen while it loads again; the majors also when loading them again failed.
    if (!script || !script->loading())
        m_shownScript = script ? script->value() : std::nullopt;
    if (majors && !majors->loading() && !majors->failed())
        m_shownMajors = majors->value().value_or(QList<Major> {});
    ResultDataService *results = m_run ? m_run->read(resultDataServiceProvider)->get() : nullptr;
    const bool awaitingDownload = results && results->isScriptAwaitingDownload(m_lectureId);
    const ScriptBody body = scriptBodyFor(
        script && script->loading() && !m_shownScript, script && script->failed(), m_shownScript, awaitingDownload);

    ScriptTabRows rows;
    if (body == ScriptBody::list) {
        m_follow->setData(*m_shownScript, m_shownMajors);
        rows
            = scriptTabRows(*m_shownScript, m_shownMajors, m_words ? m_words->words() : QHash<qint64, SegmentWords> {});
    }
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
        m_body = body;
        Q_EMIT bodyChanged();
    }
    // A major is known by its place, a segment by its id.
    m_majorRows.setRows(std::move(rows.majors));
    m_lineRows.setLines(std::move(rows.lines));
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
    const PlaybackRecord record = m_playback ? m_playback->record() : PlaybackRecord {};
    // A hidden tab leaves the word out, so word by word playback redraws only the tab in view.
    const std::optional<int> word = shown() ? record.wordIndex : std::nullopt;
    if (record.segmentId == m_shownSegment && word == m_shownWord)
        return;
    m_shownSegment = record.segmentId;
    m_shownWord = word;
    Q_EMIT playbackChanged();
}

void ScriptTabController::visibilityChanged()
{
    updatePlayback();
    takeSectionJump();
}

void ScriptTabController::takeSectionJump()
{
    if (m_follow && m_jumps && m_body == ScriptBody::list)
        m_follow->handleSectionJump(m_jumps->state(), m_lectureId, shown());
}

bool ScriptTabController::shown() const
{
    return m_tab && m_tab->isVisible() && ShownScope::of(m_tab);
}

void ScriptTabController::tapSegment(qint64 segmentId, int wordIndex)
{
    async::guard(kTag, [&] {
        if (!m_follow || !m_run || !m_shownScript)
            return;
        const auto segment = std::find_if(m_shownScript->cbegin(), m_shownScript->cend(),
            [segmentId](const ScriptSegment &candidate) { return candidate.id == segmentId; });
        if (segment == m_shownScript->cend())
            return;
        m_follow->releaseHold();
        m_marks->tap(segmentId);
        const double target = seekTargetFor(*segment, wordIndex < 0 ? std::nullopt : std::optional<int>(wordIndex));
        seekLecturePlayer(*m_run, m_youtube, m_lectureId, target);
    });
}

void ScriptTabController::copyMajor(int majorIndex)
{
    async::guard(kTag, [&] {
        if (!m_run || !m_shownScript || majorIndex < 0 || majorIndex >= m_shownMajors.size())
            return;
        copyMajorText(*m_run, this,
            ExportService::scriptMajorToMarkdown(
                m_shownMajors.at(majorIndex), majorIndex, m_shownMajors, *m_shownScript));
    });
}

void ScriptTabController::retryScript()
{
    async::guard(kTag, [&] {
        if (m_script)
            m_script.invalidate();
    });
}

void ScriptTabController::reloadAll()
{
    async::guard(kTag, [&] {
        if (m_script)
            m_script.invalidate();
        if (m_majors)
            m_majors.invalidate();
    });
}

void ScriptTabController::goToTop()
{
    async::guard(kTag, [&] {
        if (m_follow)
            m_follow->goToTop();
    });
}

} // namespace tavoni
