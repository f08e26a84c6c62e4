/*
 * Drives the program under test with text commands over its probe and turns refusal, silence,
 * timeout or an early exit into a thrown `StepFailure`. The single-action commands share `send`,
 * which cuts their wait to the time left in the running step, while `waitUntil` and `idle` pump
 * the program between looks. `run` restarts the clock and sets the limit before a step, so these
 * helpers belong inside one. It also catches the failure, has `report` gather the program's state,
 * and ends the journey. `launch` must precede the first command, since the constructor makes the
 * program object without starting it.
 */
#include "tests/journey/journey.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <iostream>

namespace tavoni::journey {

namespace {

/// How long a program that turns its event loop takes at most to answer a command whose wait is over.
constexpr double kAnswerGraceSeconds = 10.0;
// Counted over the earlier runs and the current one together, so a failure soon after a restart
// still shows lines from before it.
constexpr int kReportedLogLines = 200;

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

Journey::Journey(QString outputFolder, std::function<QString()> extraReport)
    : m_outputFolder(std::move(outputFolder))
    , m_extraReport(std::move(extraReport))
    , m_app(std::make_unique<ProbedMirelo>())
{
}

// Replaces the program object instead of restarting it. On the first call the old object is the
// unstarted one from the constructor.
void Journey::launch()
{
    // The log of the runs before stays in the report.
    QStringList before = m_app->log();
    m_app->stop();
    auto next = std::make_unique<ProbedMirelo>();
    QString why;
    // `m_app` and `m_earlierLog` change only after a good start, so after a failed one the report
    // still finds the old run's log, and finds it once.
    if (!next->start(&why))
        throw StepFailure { why };
    m_app = std::move(next);
    m_earlierLog += before;
}

// Goes negative once the step has overrun: with a limit of 60 s and 61500 ms elapsed it gives
// -1.5.
double Journey::secondsLeft() const
{
    return double(m_stepLimitSeconds) - double(m_stepClock.elapsed()) / 1000.0;
}

// Pumps first so that an exit that has already happened is noticed. An end by the journey's own
// kill is accepted, because `run` calls this right after the step that kills the program.
void Journey::checkAlive()
{
    m_app->pump();
    if (!m_app->running() && !m_app->killedByJourney())
        throw StepFailure { QStringLiteral("mirelo to keep running, but it ended: ") + m_app->ending() };
}

void Journey::send(const QString &verb, const QString &argument, double seconds)
{
    checkAlive();
    const double left = secondsLeft();
    if (left <= 0)
        throw StepFailure { QStringLiteral("the step to end within its %1 s").arg(m_stepLimitSeconds) };
    // With 10 s asked and 4 s left the line carries 4.0. With `seconds` at 0 the line carries no
    // number, and the answer is due within the grace alone.
    const double wait = std::min(seconds, left);
    const QString line = seconds > 0 ? QStringLiteral("%1 %2 %3").arg(verb, argument).arg(wait, 0, 'f', 1)
                                     : QStringLiteral("%1 %2").arg(verb, argument);
    const std::optional<ProbeAnswer> answer = m_app->command(line, wait + kAnswerGraceSeconds);
    if (!answer) {
        // Silence has three causes, told apart in order: the program ended, it no longer answers
        // even a ping, or it is alive and only this command got no answer.
        checkAlive();
        if (!m_app->command(QStringLiteral("ping"), kAnswerGraceSeconds))
            throw StepFailure { QStringLiteral("an answer to `%1`, but mirelo stopped answering: a ping went "
                                               "unanswered for %2 s")
                                    .arg(line)
                                    .arg(kAnswerGraceSeconds) };
        throw StepFailure { QStringLiteral("an answer to `%1`").arg(line) };
    }
    if (!answer->done)
        throw StepFailure { QStringLiteral("`%1` to succeed: %2").arg(line, answer->text) };
}

void Journey::tap(const QString &text, double seconds)
{
    send(QStringLiteral("tap"), quoted(text), seconds);
}

void Journey::type(const QString &text)
{
    send(QStringLiteral("type"), text, 0);
}

void Journey::key(const QString &name)
{
    send(QStringLiteral("key"), name, 0);
}

void Journey::expect(const QString &text, double seconds)
{
    send(QStringLiteral("expect"), quoted(text), seconds);
}

void Journey::absent(const QString &text, double seconds)
{
    send(QStringLiteral("absent"), quoted(text), seconds);
}

void Journey::appState(const QString &state)
{
    send(QStringLiteral("app-state"), state, 0);
}

void Journey::chooseFile(const QString &path)
{
    send(QStringLiteral("choose-file"), path, 0);
}

// An answer that is not a JSON array gives an empty list, not a failure.
QStringList Journey::texts()
{
    checkAlive();
    const std::optional<ProbeAnswer> answer = m_app->command(QStringLiteral("texts"), kAnswerGraceSeconds);
    if (!answer || !answer->done)
        throw StepFailure { QStringLiteral("the visible texts") };
    QStringList texts;
    for (const QJsonValue &value : QJsonDocument::fromJson(answer->text.toUtf8()).array())
        texts.append(value.toString());
    return texts;
}

void Journey::waitUntil(const std::function<bool()> &holds, double seconds, const QString &expectation)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is asked before the time, so one that already holds passes at once. `holds`
    // may itself throw `StepFailure`, as `texts` does, and that failure passes through unchanged.
    while (!holds()) {
        checkAlive();
        if (waited.elapsed() >= qint64(std::min(seconds, secondsLeft()) * 1000.0))
            throw StepFailure { expectation };
        // Reads the program's output meanwhile, so it never blocks on a full pipe.
        m_app->pump(200);
    }
}

void Journey::idle(double seconds)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < qint64(seconds * 1000.0)) {
        checkAlive();
        m_app->pump(100);
    }
}

// `expectation` is built by the caller even when the check passes, so its arguments must be valid
// in both cases.
void Journey::check(bool holds, const QString &expectation)
{
    if (!holds)
        throw StepFailure { expectation };
}

QString Journey::report(const Step &step, const QString &expectation)
{
    QString text;
    text += QStringLiteral("==== the journey failed at the step \"%1\" after %2 s of its %3 s\n")
                .arg(step.name)
                .arg(double(m_stepClock.elapsed()) / 1000.0, 0, 'f', 1)
                .arg(step.limitSeconds);
    text += QStringLiteral("expected: %1\n").arg(expectation);
    m_app->pump();
    if (m_app->running()) {
        // Goes to the program directly because `send` would throw, out of the handler in `run`,
        // and would refuse once the step's time is up. A missing answer becomes a line of the
        // report.
        const std::optional<ProbeAnswer> shown = m_app->command(QStringLiteral("texts"), kAnswerGraceSeconds);
        text += QStringLiteral("visible texts: %1\n").arg(shown ? shown->text : QStringLiteral("(no answer)"));
        const QString grab = QDir(m_outputFolder).filePath(QStringLiteral("journey-failure.png"));
        const std::optional<ProbeAnswer> grabbed = m_app->command(QStringLiteral("grab ") + grab, kAnswerGraceSeconds);
        text += QStringLiteral("window grab: %1\n")
                    .arg(grabbed && grabbed->done
                            ? grab
                            : QStringLiteral("(none: %1)").arg(grabbed ? grabbed->text : QString()));
    } else {
        text += QStringLiteral("mirelo: %1; no visible texts, no window grab\n").arg(m_app->ending());
    }
    text += QStringLiteral("---- the last %1 lines of mirelo's log\n").arg(kReportedLogLines);
    const QStringList log = m_earlierLog + m_app->log();
    // With 250 lines the tail starts at index 50; with 120 it starts at 0.
    text += log.mid(std::max<qsizetype>(0, log.size() - kReportedLogLines)).join(u'\n') + u'\n';
    if (m_extraReport)
        text += m_extraReport();
    return text;
}

bool Journey::run(const std::vector<Step> &steps)
{
    for (const Step &step : steps) {
        m_stepClock.restart();
        m_stepLimitSeconds = step.limitSeconds;
        try {
            step.run();
            // Charges a crash after the step's last command to this step and not to the next one.
            checkAlive();
        } catch (const StepFailure &failure) {
            const QString text = report(step, failure.expectation);
            std::cerr << text.toStdString() << std::flush;
            // `ADD_FAILURE` does not leave the function, so the return is what stops the journey.
            // A failed step gets no entry in `m_timings`.
            ADD_FAILURE() << "the journey failed at the step \"" << step.name.toStdString() << "\": expected "
                          << failure.expectation.toStdString();
            return false;
        }
        const double seconds = double(m_stepClock.elapsed()) / 1000.0;
        m_timings.emplace_back(step.name, seconds);
        std::cerr << "journey: " << step.name.toStdString() << " passed in " << seconds << " s" << std::endl;
    }
    return true;
}

} // namespace tavoni::journey
