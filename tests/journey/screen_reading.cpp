/*
 * Finds values in the flat list of texts a screen shows, relying on order: a count or badge is the
 * entry right after its name. The functions keep no state between calls.
 */
#include "tests/journey/screen_reading.h"

namespace tavoni::journey {

QString firstMatching(const QStringList &texts, const QRegularExpression &pattern)
{
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern.pattern()));
    for (const QString &text : texts) {
        if (whole.match(text).hasMatch())
            return text;
    }
    return QString();
}

// Searches from the end, so the last folder name followed by a number wins. Starting at size - 2
// keeps `i + 1` in range, and lists of fewer than two texts skip the loop.
std::optional<int> sidebarCount(const QStringList &texts, const QString &folder)
{
    // The folder's row names it twice (its accessible name and its label), then shows the count.
    for (qsizetype i = texts.size() - 2; i >= 0; --i) {
        bool number = false;
        const int count = texts.at(i + 1).toInt(&number);
        if (texts.at(i) == folder && number)
            return count;
    }
    return std::nullopt;
}

std::optional<QString> badgeOf(const QStringList &texts, const QString &title)
{
    const qsizetype at = texts.indexOf(title);
    if (at < 0)
        return std::nullopt;
    // `value` gives an empty text when the title is the last entry.
    return texts.value(at + 1);
}

std::optional<int> clockSeconds(const QString &text)
{
    static const QRegularExpression clock(QStringLiteral("^(?:(\\d+):)?(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = clock.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // An absent hour group converts to 0: "04:10" gives 250 and "1:02:03" gives 3723.
    return match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 + match.captured(3).toInt();
}

const QRegularExpression &recordingTitlePattern()
{
    static const QRegularExpression pattern(QStringLiteral("녹음 \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d"));
    return pattern;
}

} // namespace tavoni::journey
