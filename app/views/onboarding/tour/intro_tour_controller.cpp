/*
 * Walks the user through the tour's steps and ends it once. `start` and `next` both go through
 * `enter`, which records the current count for the step's action, announces the step, then runs
 * its navigation and, on a quiz step, opens the question a frame later. `countsChanged` compares
 * against that recorded count to mark the step tried. `skip`, `chooseExit` and `browse` all go
 * through `end`, and act on the screen only when it accepts the ending.
 */
#include "app/views/onboarding/tour/intro_tour_controller.h"

#include "app/models/sample_lecture_id.h"
#include "app/views/onboarding/tour/intro_tour_exits.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <QPointer>

#include <algorithm>

namespace tavoni {

namespace {

const QString introTourControllerTag = QStringLiteral("[튜토리얼] ");

} // namespace

// The later members are built from `m_request` and `m_parts`, not from the parameters, which are
// already moved from by then. This relies on those two being declared first in the class.
IntroTourController::IntroTourController(IntroTourRequest request, IntroTourParts parts, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_parts(std::move(parts))
    , m_exits(new IntroTourExitButtons(m_request, this))
    , m_question(m_parts.quiz)
{
}

IntroTourController::~IntroTourController()
{
    m_question.shutDown(true);
}

int IntroTourController::stepCount() const
{
    return int(introTourSteps().size());
}

const TourStep &IntroTourController::current() const
{
    return introTourSteps().at(std::clamp(m_index, 0, stepCount() - 1));
}

QString IntroTourController::counter() const
{
    return QStringLiteral("%1 / %2").arg(m_index + 1).arg(stepCount());
}

QString IntroTourController::title() const
{
    return current().title;
}

QString IntroTourController::text() const
{
    // The text after a try wins over the PDF variant, and the PDF variant over the plain body.
    const TourStep &step = current();
    if (m_tried && step.afterAction)
        return *step.afterAction;
    if (m_request.exits.contains(IntroTourExit::pdf) && step.bodyWithPdf)
        return *step.bodyWithPdf;
    return step.body;
}

bool IntroTourController::isLast() const
{
    return m_index == stepCount() - 1;
}

bool IntroTourController::pending() const
{
    return current().action != TourAction::none && !m_tried;
}

int IntroTourController::countFor(TourAction action) const
{
    const IntroTourState counts = m_parts.counts();
    switch (action) {
    case TourAction::chat:
        return counts.chatSends;
    case TourAction::quiz:
        return counts.quizAnswers;
    case TourAction::none:
        break;
    }
    return 0;
}

void IntroTourController::start()
{
    if (!m_finished)
        enter();
}

void IntroTourController::enter()
{
    const TourStep &step = current();
    // The baseline makes earlier actions not count: entering a chat step with 3 sends already
    // made, 3 stays untried and 4 marks it tried.
    m_baseline = countFor(step.action);
    m_tried = false;
    // Told once the step's own state is in place: a view reading "다음" earlier would see the last step's try.
    Q_EMIT changed();
    m_question.close();
    if (step.enter) {
        if (NavigationNotifier *navigation = m_parts.navigation())
            step.enter(*navigation, kSampleLectureId);
    }
    if (step.action != TourAction::quiz)
        return;
    QPointer<IntroTourController> self(this);
    m_parts.afterFrame([self] {
        if (!self || self->m_finished)
            return;
        // The step can change again while the question is opening, so the condition is handed over
        // as a callable to be asked later, not as a value fixed now.
        auto wanted = [self] { return self && !self->m_finished && self->current().action == TourAction::quiz; };
        async::spawn(self->m_question.open(wanted), introTourControllerTag);
    });
}

void IntroTourController::countsChanged()
{
    const TourAction action = current().action;
    if (m_tried || m_finished || action == TourAction::none)
        return;
    // Reached for any move of the counts, including the other action's, so only a rise of this
    // step's own count passes. `m_tried` then blocks a second `markTried` for the same step.
    if (countFor(action) <= m_baseline)
        return;
    m_tried = true;
    Q_EMIT changed();
    m_parts.markTried(action == TourAction::quiz ? TourTry::quiz : TourTry::chat);
}

// Does not look at `pending`, so a call moves on from an untried step too; `nextEnabled` is what
// tells the view to hold its button back.
void IntroTourController::next()
{
    async::guard(introTourControllerTag, [this] {
        if (m_finished || isLast())
            return;
        ++m_index;
        enter();
    });
}

bool IntroTourController::end(int step, const QString &exit)
{
    // A refusal while something covers the screen changes nothing, so the same button works once
    // the screen is in front again. `m_finished` is set before any callback runs, so an ending
    // triggered from inside one is turned away.
    if (m_finished || !m_parts.inFront())
        return false;
    m_finished = true;
    m_parts.markCompleted(step, exit);
    m_question.shutDown();
    Q_EMIT changed();
    return true;
}

void IntroTourController::skip()
{
    async::guard(introTourControllerTag, [this] {
        // Steps are reported counting from 1: skipping at index 0 records step 1.
        if (end(m_index + 1, QStringLiteral("skip")))
            m_parts.pop(std::nullopt);
    });
}

void IntroTourController::chooseExit(int exit)
{
    async::guard(introTourControllerTag, [this, exit] {
        const auto chosen = IntroTourExit(exit);
        // The number comes from QML, so it is matched against the offered exits; a value outside
        // the enum, or an exit the request left out, does nothing.
        if (!isLast() || !offeredIntroTourExits(m_request).contains(chosen))
            return;
        if (end(stepCount(), introTourExitName(chosen)))
            m_parts.pop(chosen);
    });
}

void IntroTourController::browse()
{
    async::guard(introTourControllerTag, [this] {
        if (isLast() && end(stepCount(), QStringLiteral("browse")))
            m_parts.browse();
    });
}

} // namespace tavoni
