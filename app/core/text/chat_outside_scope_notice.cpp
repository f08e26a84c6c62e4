/*
 * Decides which lines of a chat answer stay out of the drawn text. The answer is split at LF, a
 * mask marks the lines that may count as a notice or heading at all, and every line also gets a
 * bare form without marks and white space, so that comparisons ignore how it is dressed. One pass
 * then looks from a notice past blanks and further notices to what follows, and drops the notice,
 * cuts a growing answer there or leaves it. Lines go whole or stay as they are; none is rewritten.
 */
#include "app/core/text/chat_outside_scope_notice.h"

#include "app/core/text/ecma_text.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tavoni {

namespace {

// Marks and white space a notice or heading may be dressed in: "## 강의 밖 보충", "**강의 밖 보충**" and the plain
// line read the same.
bool isNoticeDecoration(QChar c)
{
    return c == u'*' || c == u'_' || c == u'#' || c == u'=' || ecma::isWhiteSpace(c);
}

QString noticeBare(QStringView line)
{
    QString bare;
    bare.reserve(line.size());
    for (const QChar c : line) {
        if (!isNoticeDecoration(c))
            bare.append(c);
    }
    return bare;
}

const QString &bareSupplementHeading()
{
    static const QString heading = noticeBare(u"강의 밖 보충");
    return heading;
}

const QString &bareNotice()
{
    static const QString notice = noticeBare(u"강의에서 직접 다루지 않은 내용입니다");
    return notice;
}

const QString &bareNoticeVariant()
{
    static const QString notice = noticeBare(u"강의에서 직접 다루지 않는 내용입니다");
    return notice;
}

bool isFinalStop(QChar c)
{
    return c == u'.' || c == u'。' || c == u'!' || c == u'?' || c == u'！' || c == u'？';
}

// Final stops are cut off before comparing, so the notice may end in one stop, several or none. A
// line of stops alone leaves an empty core, which equals neither wording.
bool isNoticeBare(QStringView bare)
{
    if (bare.isEmpty())
        return false;
    qsizetype end = bare.size();
    while (end > 0 && isFinalStop(bare[end - 1]))
        --end;
    const QStringView core = bare.first(end);
    return core == bareNotice() || core == bareNoticeVariant();
}

// A last line that is still being written and may turn into a notice.
bool mayBecomeNotice(const QString &bare)
{
    // The bare form is empty when only marks such as "**" have arrived, which may be the start of
    // a dressed notice.
    return bare.isEmpty() || bareNotice().startsWith(bare) || bareNoticeVariant().startsWith(bare);
}

qsizetype leadingSpaces(QStringView line, qsizetype most)
{
    qsizetype n = 0;
    while (n < line.size() && n < most && line[n] == u' ')
        ++n;
    return n;
}

struct FenceRun
{
    QChar mark;
    qsizetype length = 0;
};

// At most three spaces, then three or more backticks or tildes.
std::optional<FenceRun> fenceRunAt(QStringView line)
{
    // Four spaces make no fence: the count stops at 3, and the character found there is another
    // space, not a mark.
    const qsizetype start = leadingSpaces(line, 3);
    if (start >= line.size() || (line[start] != u'`' && line[start] != u'~'))
        return std::nullopt;
    const QChar mark = line[start];
    qsizetype end = start;
    while (end < line.size() && line[end] == mark)
        ++end;
    if (end - start < 3)
        return std::nullopt;
    return FenceRun { mark, end - start };
}

bool closesFence(QStringView line, const FenceRun &open)
{
    const std::optional<FenceRun> run = fenceRunAt(line);
    // A fence of four backticks is closed neither by three nor by tildes, so a shorter fence can
    // stand inside it as content.
    if (!run || run->mark != open.mark || run->length < open.length)
        return false;
    const qsizetype after = leadingSpaces(line, 3) + run->length;
    return ecma::isBlankText(line.mid(after));
}

qsizetype leadingWhiteSpace(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && ecma::isWhiteSpace(line[n]))
        ++n;
    return n;
}

bool isQuoteListOrIndentedCode(QStringView line)
{
    const qsizetype indent = leadingWhiteSpace(line);
    if (indent >= 4 || (!line.isEmpty() && line[0] == u'\t'))
        return true;
    const QStringView rest = line.mid(indent);
    if (rest.startsWith(u'>'))
        return true;
    // The white space after the mark tells a bullet from bold text: "- 가" is a list item, "**강의 밖
    // 보충**" is not.
    if (rest.size() >= 2 && (rest[0] == u'-' || rest[0] == u'+' || rest[0] == u'*') && ecma::isWhiteSpace(rest[1]))
        return true;
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    return digits > 0 && digits + 1 < rest.size() && (rest[digits] == u'.' || rest[digits] == u')')
        && ecma::isWhiteSpace(rest[digits + 1]);
}

// Which lines are ordinary body text: the only ones that can be a notice or the supplement heading.
QList<bool> plainBodyMask(const QStringList &lines)
{
    QList<bool> plain(lines.size(), false);
    std::optional<FenceRun> fence;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (fence) {
            if (closesFence(line, *fence))
                fence.reset();
            continue;
        }
        // The opening line keeps its false, as do the lines up to and including the closing one;
        // an unclosed fence rules out the rest of the answer.
        if ((fence = fenceRunAt(line)))
            continue;
        plain[i] = !line.contains(u'`') && !line.contains(u'|') && !isQuoteListOrIndentedCode(line);
    }
    return plain;
}

} // namespace

QString chatAnswerForDisplay(const QString &text, bool growing)
{
    if (text.isEmpty())
        return text;
    const QStringList lines = text.split(u'\n');
    const qsizetype count = lines.size();
    const QList<bool> plain = plainBodyMask(lines);
    QList<bool> blank(count);
    QStringList bare;
    bare.reserve(count);
    qsizetype first = -1;
    for (qsizetype i = 0; i < count; ++i) {
        blank[i] = ecma::isBlankText(lines[i]);
        bare.append(noticeBare(lines[i]));
        if (first < 0 && !blank[i])
            first = i;
    }
    if (first < 0)
        return text;
    // The line still being written; -1 equals no index, so a finished answer has no such line.
    const qsizetype partial = growing ? count - 1 : -1;

    QSet<qsizetype> dropped;
    QList<qsizetype> keptHeadings;
    std::optional<qsizetype> cut;
    for (qsizetype i = 0; i < count && !cut; ++i) {
        if (!plain[i] || blank[i])
            continue;
        const bool candidate = isNoticeBare(bare[i]) || (i == partial && mayBecomeNotice(bare[i]));
        // A notice that opens the answer stands for the whole answer and always stays.
        if (!candidate || i == first)
            continue;
        if (i == partial) {
            cut = i;
            break;
        }
        qsizetype j = i + 1;
        // The partial line ends this scan unless it is blank, since its wording may still change.
        while (j < count && (blank[j] || (plain[j] && j != partial && isNoticeBare(bare[j]))))
            ++j;
        if (j == count) {
            if (growing)
                cut = i;
        } else if (j == partial) {
            // The text so far may grow into the heading or another notice: "강의" begins both. Once
            // the line can be neither, the notice before it is shown.
            if (plain[j]
                && (bareSupplementHeading().startsWith(bare[j]) || isNoticeBare(bare[j]) || mayBecomeNotice(bare[j])))
                cut = i;
        } else if (plain[j] && bare[j] == bareSupplementHeading()) {
            // Only this notice is dropped here. A second one above the same heading is reached on
            // its own turn and appends the heading again, which is harmless because the blank-line
            // pass below gives the same result twice.
            dropped.insert(i);
            keptHeadings.append(j);
        }
    }

    // At most one blank line before a heading whose notices went.
    for (const qsizetype heading : keptHeadings) {
        qsizetype from = heading - 1;
        while (from >= 0 && (blank[from] || dropped.contains(from)))
            --from;
        bool firstBlank = true;
        for (qsizetype k = from + 1; k < heading; ++k) {
            if (!blank[k])
                continue;
            if (!firstBlank)
                dropped.insert(k);
            firstBlank = false;
        }
    }

    if (!cut && dropped.isEmpty())
        return text;
    QStringList kept;
    const qsizetype end = cut.value_or(count);
    for (qsizetype i = 0; i < end; ++i) {
        if (!dropped.contains(i))
            kept.append(lines[i]);
    }
    return kept.join(u'\n');
}

} // namespace tavoni
