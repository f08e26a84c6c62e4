#pragma once

#include "tests/journey/probed_mirelo.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavoni::journey {

/// Thrown by a step when what it expected did not come: ends the journey with a report.
struct StepFailure
{
    QString expectation;
};

/// One step of the main road: what it does and asserts, and how long it may take at most (a guard against a hang,
/// never a measure of speed).
struct Step
{
    QString name;
    int limitSeconds = 60;
    std::function<void()> run;
};

/// What a step does to the program, as a user would, through the probe: every wait is cut to what is left of the
/// step's time, every refusal or silence of the program throws `StepFailure` with what was expected.
class Journey
{
public:
    /// `extraReport` adds the server's side to a failure's report.
    Journey(QString outputFolder, std::function<QString()> extraReport);

    /// The program as started by `launch`, the one the commands go to.
    ProbedMirelo &app() { return *m_app; }
    /// Starts the program (again, after a kill); throws when it does not start.
    void launch();

    void tap(const QString &text, double seconds = 10);
    void type(const QString &text);
    void key(const QString &name);
    void expect(const QString &text, double seconds = 10);
    void absent(const QString &text, double seconds = 10);
    void appState(const QString &state);
    void chooseFile(const QString &path);
    QStringList texts();
    /// Waits until `holds` or `seconds` passed, reading the program's output meanwhile; throws with `expectation`.
    void waitUntil(const std::function<bool()> &holds, double seconds, const QString &expectation);
    /// Lets `seconds` of real time pass as a user waits, reading the program's output meanwhile.
    void idle(double seconds);
    /// Throws with `expectation` unless `holds`.
    void check(bool holds, const QString &expectation);

    /// Runs the steps in order; a failing step stops the journey with a report on standard error and in the
    /// test's failure. True when every step passed.
    bool run(const std::vector<Step> &steps);
    /// The seconds each step took, by name, in order.
    const std::vector<std::pair<QString, double>> &timings() const { return m_timings; }

private:
    void send(const QString &verb, const QString &argument, double seconds);
    double secondsLeft() const;
    /// Throws when the program ended without the journey's kill or stopped answering.
    void checkAlive();
    QString report(const Step &step, const QString &expectation);

    QString m_outputFolder;
    std::function<QString()> m_extraReport;
    std::unique_ptr<ProbedMirelo> m_app;
    /// The log of the runs before the current one, for the report.
    QStringList m_earlierLog;
    QElapsedTimer m_stepClock;
    int m_stepLimitSeconds = 0;
    std::vector<std::pair<QString, double>> m_timings;
};

} // namespace tavoni::journey
