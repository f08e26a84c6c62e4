/*
 * Turns one line of the protocol into a Command whose attempt looks at the window once and reports
 * done, failed or waiting. The driver calls the attempt again while it answers waiting, so the
 * attempts built here never block, and they capture their arguments by value because they run
 * after parseCommand has returned. Finding texts is left to scene_texts, working out what a press
 * would hit to pointer_target, and sending events to synthetic_input. A try that scrolls still
 * answers waiting, so the next one works from the new positions.
 */
#include "tests/probe/probe_command.h"

#include "tests/probe/object_commands.h"
#include "tests/probe/pointer_target.h"
#include "tests/probe/scene_texts.h"
#include "tests/probe/synthetic_input.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

namespace tavoni::probe {

namespace {

constexpr double kDefaultWaitSeconds = 10.0;

QString described(QQuickItem *item)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(item->metaObject()->className()), item->objectName());
}

/// Taps the one visible item showing `text` that a press can reach (not under a dialog, not on a page still moving),
/// once one shows it and takes input. An item only scrolled away is scrolled to first.
Command tapCommand(const QString &text, double seconds)
{
    return { QStringLiteral("tap"), seconds, [text](QQuickWindow *window) {
                const QList<ShownText> matches = itemsShowing(window, text);
                if (matches.isEmpty()) {
                    // Scrolls only when exactly one item matches: with several scrolled away,
                    // nothing tells which one is meant.
                    const QList<ShownText> away = itemsScrolledAway(window, text, TextMatch::whole);
                    if (away.size() == 1)
                        scrollIntoView(away.first().item);
                    return Outcome::waiting(QStringLiteral("nothing visible shows it"));
                }
                QList<std::pair<ShownText, QQuickItem *>> reachable;
                QString blocked;
                for (const ShownText &match : matches) {
                    QQuickItem *taker = pointerTarget(window, match.visibleRect.center());
                    // The page check comes first because a moving stack view takes the press
                    // wherever it lands, so the item under the point says nothing useful yet. When
                    // several matches are blocked, the reason of the last one is reported.
                    if (onMovingPage(match.item))
                        blocked = QStringLiteral("shown on a page still moving in or out");
                    else if (!reaches(taker, match.item))
                        blocked = QStringLiteral("shown under another item (%1)").arg(described(taker));
                    else
                        reachable.append({ match, taker });
                }
                if (reachable.isEmpty())
                    return Outcome::waiting(blocked);
                // Two matches on screen are not an error at once: one may be about to go, so the
                // command waits for a single one until its time runs out.
                if (reachable.size() > 1)
                    return Outcome::waiting(QStringLiteral("%1 visible items show it").arg(reachable.size()));
                const auto &[target, taker] = reachable.first();
                if (!target.item->isEnabled())
                    return Outcome::waiting(QStringLiteral("shown but disabled"));
                // The middle of the visible part, not of the item: with 100 high and the lower 60
                // clipped away, the tap lands at 20 from the top rather than at 50, which would
                // miss.
                const QPointF centre = target.visibleRect.center();
                // The press is sent only on the try that answers done, so retries never tap twice.
                tap(window, centre);
                // Which item took it, for a journey that finds the tap had no effect.
                return Outcome::done(QStringLiteral("on %1 at %2,%3")
                                         .arg(taker ? described(taker) : QStringLiteral("nothing that takes it"))
                                         .arg(centre.x())
                                         .arg(centre.y()));
            } };
}

Command expectCommand(const QString &text, double seconds, bool shown)
{
    // One attempt serves both verbs, as each waits for anyShows to equal `shown`. Only expect
    // scrolls; for absent, a text merely scrolled out of view already counts as gone.
    return { shown ? QStringLiteral("expect") : QStringLiteral("absent"), seconds, [text, shown](QQuickWindow *window) {
                if (anyShows(window, text) == shown)
                    return Outcome::done();
                // A user looking for a text scrolls to it.
                if (shown) {
                    const QList<ShownText> away = itemsScrolledAway(window, text, TextMatch::part);
                    if (!away.isEmpty())
                        scrollIntoView(away.first().item);
                }
                return Outcome::waiting(shown ? QStringLiteral("not shown") : QStringLiteral("still shown"));
            } };
}

Command typeCommand(const QString &text)
{
    return { QStringLiteral("type"), 5.0, [text](QQuickWindow *window) {
                return typeText(window, text) ? Outcome::done()
                                              : Outcome::waiting(QStringLiteral("nothing has the keyboard focus"));
            } };
}

Command keyCommand(const QString &name)
{
    // The wait gives the screen time to put the focus somewhere, since pressKey sends nothing
    // without a focused item.
    return { QStringLiteral("key"), 5.0, [name](QQuickWindow *window) {
                const QString why = pressKey(window, name);
                if (why.isEmpty())
                    return Outcome::done();
                // Waiting cannot mend an unknown key name, so it fails at once. The comparison
                // relies on the exact wording pressKey returns; changing it there alone would turn
                // this failure into a five second wait.
                return why == u"no such key" ? Outcome::failed(why) : Outcome::waiting(why);
            } };
}

/// The visible texts as one JSON array: each item's text, or its accessible name when it shows none.
Command textsCommand()
{
    // Zero seconds means a single try: sent before there is a window, the command fails instead of
    // waiting for one.
    return { QStringLiteral("texts"), 0.0, [](QQuickWindow *window) {
                QJsonArray texts;
                for (const ShownText &shown : shownTexts(window))
                    texts.append(shown.text.isEmpty() ? shown.accessibleName : shown.text);
                // Compact JSON holds no line breaks, which keeps the answer on the one line the
                // protocol allows.
                return Outcome::done(QString::fromUtf8(QJsonDocument(texts).toJson(QJsonDocument::Compact)));
            } };
}

Command failing(const QString &verb, const QString &why)
{
    return { verb, 0.0, [why](QQuickWindow *) { return Outcome::failed(why); } };
}

} // namespace

// For `expect Chapter 5` this gives the text "Chapter" and 5 seconds; for `expect "Chapter 5" 3`
// it gives "Chapter 5" and 3. Without the 3, the last word is `5"`, which is no number, so the
// fallback applies.
std::pair<QString, double> textAndSeconds(const QStringList &words, double fallbackSeconds)
{
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
    QStringList textWords = words;
    double seconds = fallbackSeconds;
    // A lone word stays the text even when it is a number, so `tap 7` looks for "7".
    if (textWords.size() > 1 && number.match(textWords.last()).hasMatch())
        seconds = textWords.takeLast().toDouble();
    QString text = textWords.join(u' ');
    // The length check keeps a single quote character, which both starts and ends the text, from
    // being taken for a quoted pair.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return { text, seconds };
}

Command parseCommand(const QString &line)
{
    QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const QString verb = words.isEmpty() ? QString() : words.takeFirst();
    // Object commands are asked first, so a verb added there takes precedence over one of the same
    // name below.
    if (std::optional<Command> command = objectCommand(verb, words))
        return *command;
    // The driver answers a bare ping itself before it queues anything; this serves a line with
    // further words after the verb.
    if (verb == u"ping")
        return { verb, 0.0, [](QQuickWindow *) { return Outcome::done(); } };
    if (verb == u"texts")
        return textsCommand();
    // Taken from the line itself, as `words` has lost the runs of spaces. One separator after the
    // verb is skipped; any further space is typed.
    if (verb == u"type") {
        // Everything after the verb, spaces included.
        const QString text = line.mid(line.indexOf(verb) + verb.size() + 1);
        return text.isEmpty() ? failing(verb, QStringLiteral("type <text>")) : typeCommand(text);
    }
    if (verb == u"key")
        return words.size() == 1 ? keyCommand(words.first()) : failing(verb, QStringLiteral("key <name>"));
    if (verb == u"tap" || verb == u"expect" || verb == u"absent") {
        const auto [text, seconds] = textAndSeconds(words, kDefaultWaitSeconds);
        // Also catches a pair of quotes with nothing between them, which textAndSeconds reduces to
        // an empty text.
        if (text.isEmpty())
            return failing(verb, verb + QStringLiteral(" <text> [seconds]"));
        return verb == u"tap" ? tapCommand(text, seconds) : expectCommand(text, seconds, verb == u"expect");
    }
    return failing(verb.isEmpty() ? QStringLiteral("?") : verb, QStringLiteral("unknown command"));
}

} // namespace tavoni::probe
