#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QQuickWindow;

namespace tavoni::probe {

/// Where one try of a command stands: done (with what it reports, if anything), failed (with why), or waiting for
/// the screen to come to what it needs (with what is missing, told if its time runs out).
struct Outcome
{
    enum class Kind { done, failed, waiting };
    Kind kind = Kind::done;
    QString text;

    static Outcome done(QString report = QString()) { return { Kind::done, std::move(report) }; }
    static Outcome failed(QString why) { return { Kind::failed, std::move(why) }; }
    static Outcome waiting(QString missing) { return { Kind::waiting, std::move(missing) }; }
};

/// One command of the line protocol: tried on the window until it is no longer waiting or `seconds` passed.
struct Command
{
    QString verb;
    double seconds = 0.0;
    std::function<Outcome(QQuickWindow *window)> attempt;
};

/// The command a line asks for; a command that fails at once when the line asks for none.
Command parseCommand(const QString &line);

/// The argument text and the seconds of "<text> [s]": the text may stand in double quotes, and a last word that is a
/// number is the time to wait, `fallbackSeconds` without one.
std::pair<QString, double> textAndSeconds(const QStringList &words, double fallbackSeconds);

} // namespace tavoni::probe
