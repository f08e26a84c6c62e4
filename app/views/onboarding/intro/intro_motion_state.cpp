/*
 * Presents the intro to QML by joining the scene records with an IntroTimeline that decides which
 * one is current. The timeline starts either in the constructor that takes a lifecycle or in
 * componentComplete(), and its signals are passed on from here, with the bar rows refreshed on a
 * scene change. Before it exists the getters answer for scene 0 with no progress, and finish() and
 * replay() do nothing.
 */
#include "app/views/onboarding/intro/intro_motion_state.h"

#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "platform/state/service.h"

#include <chrono>
#include <cmath>

namespace tavoni {

namespace {

const QString introMotionStateTag = QStringLiteral("[Intro] ");

// One duration per scene in the order of introScenes(), so the timeline's scene number is also an
// index into that list.
QList<time::Micros> introDurations()
{
    QList<time::Micros> durations;
    for (const IntroScene &scene : introScenes())
        durations.append(std::chrono::duration_cast<time::Micros>(std::chrono::milliseconds(scene.durationMs)));
    return durations;
}

} // namespace

IntroMotionState::IntroMotionState(QObject *parent)
    : QObject(parent)
{
}

IntroMotionState::IntroMotionState(AppLifecycleSource *lifecycle, QObject *parent)
    : QObject(parent)
{
    startOn(lifecycle);
}

IntroMotionState::~IntroMotionState() = default;

void IntroMotionState::componentComplete()
{
    async::guard(introMotionStateTag, [&] {
        // The constructor that takes a lifecycle has already started the timeline; a second one
        // would play beside it.
        if (m_timeline)
            return;
        state::Container *run = state::containerServing(this);
        startOn(run ? run->read(appLifecycleProvider)->get() : nullptr);
    });
}

void IntroMotionState::startOn(AppLifecycleSource *lifecycle)
{
    m_timeline = new IntroTimeline(introDurations(), lifecycle, this);
    // Connected before start(), because start() emits sceneChanged for scene 0 before it returns,
    // and that first signal fills m_bars. The rows are updated before the signal is passed on, so
    // its listeners find the new chart.
    connect(m_timeline, &IntroTimeline::sceneChanged, this, async::guarded(introMotionStateTag, [this] {
        m_bars.show(sceneRecord(scene()));
        Q_EMIT sceneChanged();
    }));
    connect(m_timeline, &IntroTimeline::runningChanged, this, &IntroMotionState::runningChanged);
    connect(m_timeline, &IntroTimeline::completed, this, &IntroMotionState::completed);
    m_timeline->start();
}

const IntroScene &IntroMotionState::sceneRecord(int index) const
{
    const QList<IntroScene> &scenes = introScenes();
    // An index outside the list gives the nearest scene: with four scenes, -1 gives the first and
    // 9 the last. The list must hold at least one scene.
    return scenes.at(std::clamp(index, 0, int(scenes.size()) - 1));
}

int IntroMotionState::scene() const
{
    return m_timeline ? m_timeline->scene() : 0;
}

int IntroMotionState::sceneCount() const
{
    return int(introScenes().size());
}

bool IntroMotionState::isFinal() const
{
    return sceneRecord(scene()).isFinal;
}

QVariantMap IntroMotionState::sceneAt(int index) const
{
    return async::guard(introMotionStateTag, [&] {
        const IntroScene &record = sceneRecord(index);
        QVariantList lines;
        for (const QList<IntroRun> &line : introHeadlineLines(record.headline)) {
            QVariantList pieces;
            for (const IntroRun &run : line) {
                pieces.append(QVariantMap {
                    { QStringLiteral("text"), run.text }, { QStringLiteral("emphasised"), run.emphasised } });
            }
            // The QVariant wrapper keeps the line as one nested element. Appending the bare list
            // would add its pieces one by one and lose the line breaks.
            lines.append(QVariant(pieces));
        }
        QVariantList bars;
        for (const IntroBar &bar : record.bars) {
            bars.append(QVariantMap { { QStringLiteral("label"), bar.label }, { QStringLiteral("value"), bar.value },
                { QStringLiteral("isOwn"), bar.isOwn },
                { QStringLiteral("fill"), introBarFill(bar.value, record.maxValue) } });
        }
        return QVariantMap { { QStringLiteral("tag"), record.tag }, { QStringLiteral("headlineLines"), lines },
            { QStringLiteral("badge"), record.badge }, { QStringLiteral("source"), record.source },
            { QStringLiteral("unit"), record.unit }, { QStringLiteral("isFinal"), record.isFinal },
            { QStringLiteral("bars"), bars } };
    });
}

bool IntroMotionState::finished() const
{
    return m_timeline && m_timeline->finished();
}

// Worked out at the moment of the call. No signal follows the passing time, so a view reads this
// and remainingMs on runningChanged and animates the rest itself.
double IntroMotionState::progressFrom() const
{
    return m_timeline ? m_timeline->progress() : 0;
}

int IntroMotionState::remainingMs() const
{
    // The cast drops fractions of a millisecond: 1999.6 ms left reads as 1999.
    return m_timeline ? int(std::chrono::duration_cast<std::chrono::milliseconds>(m_timeline->remaining()).count()) : 0;
}

bool IntroMotionState::running() const
{
    // The progress check covers the last scene, which stays unfinished after its time is up but no
    // longer runs.
    return m_timeline && !m_timeline->finished() && !m_timeline->paused() && m_timeline->progress() < 1;
}

void IntroMotionState::finish()
{
    async::guard(introMotionStateTag, [&] {
        if (m_timeline)
            m_timeline->finish();
    });
}

void IntroMotionState::replay()
{
    async::guard(introMotionStateTag, [&] {
        if (m_timeline)
            m_timeline->replay();
    });
}

QString IntroMotionState::comma(double value) const
{
    // Rounds to the nearest whole number first: 1374.6 is written "1,375".
    return async::guard(introMotionStateTag, [&] { return introComma(std::llround(value)); });
}

bool IntroMotionState::wideFor(double width, double height) const
{
    return async::guard(introMotionStateTag, [&] { return isWideIntroCanvas(QSizeF(width, height)); });
}

} // namespace tavoni
