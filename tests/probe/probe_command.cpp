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

/// Taps the one visible item showing `text`, once it is shown and takes input.
Command tapCommand(const QString &text, double seconds)
{
    return { QStringLiteral("tap"), seconds, [text](QQuickWindow *window) {
                const QList<ShownText> matches = itemsShowing(window, text);
                if (matches.isEmpty()) {
                    const QList<ShownText> away = itemsScrolledAway(window, text);
                    if (away.size() == 1)
                        scrollIntoView(away.first().item);
                    return Outcome::waiting(QStringLiteral("nothing visible shows it"));
                }
                if (matches.size() > 1)
                    return Outcome::waiting(QStringLiteral("%1 visible items show it").arg(matches.size()));
                const ShownText &target = matches.first();
                if (!target.item->isEnabled())
                    return Outcome::waiting(QStringLiteral("shown but disabled"));
                if (onMovingPage(target.item))
                    return Outcome::waiting(QStringLiteral("shown on a page still moving in or out"));
                const QPointF centre = target.visibleRect.center();
                QQuickItem *taker = pointerTarget(window, centre);
                if (!reaches(taker, target.item)) {
                    return Outcome::waiting(
                        QStringLiteral("shown under another item (%1 \"%2\")")
                            .arg(QString::fromLatin1(taker->metaObject()->className()), taker->objectName()));
                }
                tap(window, centre);
                // Which item took it, for a journey that finds the tap had no effect.
                return Outcome::done(taker
                        ? QStringLiteral("on %1 \"%2\" at %3,%4")
                              .arg(QString::fromLatin1(taker->metaObject()->className()), taker->objectName())
                              .arg(centre.x())
                              .arg(centre.y())
                        : QStringLiteral("on nothing that takes it"));
            } };
}

Command expectCommand(const QString &text, double seconds, bool shown)
{
    return { shown ? QStringLiteral("expect") : QStringLiteral("absent"), seconds, [text, shown](QQuickWindow *window) {
                if (anyShows(window, text) == shown)
                    return Outcome::done();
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
    return { QStringLiteral("key"), 5.0, [name](QQuickWindow *window) {
                const QString why = pressKey(window, name);
                if (why.isEmpty())
                    return Outcome::done();
                return why == u"no such key" ? Outcome::failed(why) : Outcome::waiting(why);
            } };
}

/// The visible texts as one JSON array: each item's text, or its accessible name when it shows none.
Command textsCommand()
{
    return { QStringLiteral("texts"), 0.0, [](QQuickWindow *window) {
                QJsonArray texts;
                for (const ShownText &shown : shownTexts(window))
                    texts.append(shown.text.isEmpty() ? shown.accessibleName : shown.text);
                return Outcome::done(QString::fromUtf8(QJsonDocument(texts).toJson(QJsonDocument::Compact)));
            } };
}

Command failing(const QString &verb, const QString &why)
{
    return { verb, 0.0, [why](QQuickWindow *) { return Outcome::failed(why); } };
}

} // namespace

std::pair<QString, double> textAndSeconds(const QStringList &words, double fallbackSeconds)
{
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
    QStringList textWords = words;
    double seconds = fallbackSeconds;
    if (textWords.size() > 1 && number.match(textWords.last()).hasMatch())
        seconds = textWords.takeLast().toDouble();
    QString text = textWords.join(u' ');
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return { text, seconds };
}

Command parseCommand(const QString &line)
{
    QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const QString verb = words.isEmpty() ? QString() : words.takeFirst();
    if (std::optional<Command> command = objectCommand(verb, words))
        return *command;
    if (verb == u"ping")
        return { verb, 0.0, [](QQuickWindow *) { return Outcome::done(); } };
    if (verb == u"texts")
        return textsCommand();
    if (verb == u"type") {
        // Everything after the verb, spaces included.
        const QString text = line.mid(line.indexOf(verb) + verb.size() + 1);
        return text.isEmpty() ? failing(verb, QStringLiteral("type <text>")) : typeCommand(text);
    }
    if (verb == u"key")
        return words.size() == 1 ? keyCommand(words.first()) : failing(verb, QStringLiteral("key <name>"));
    if (verb == u"tap" || verb == u"expect" || verb == u"absent") {
        const auto [text, seconds] = textAndSeconds(words, kDefaultWaitSeconds);
        if (text.isEmpty())
            return failing(verb, verb + QStringLiteral(" <text> [seconds]"));
        return verb == u"tap" ? tapCommand(text, seconds) : expectCommand(text, seconds, verb == u"expect");
    }
    return failing(verb.isEmpty() ? QStringLiteral("?") : verb, QStringLiteral("unknown command"));
}

} // namespace tavoni::probe
