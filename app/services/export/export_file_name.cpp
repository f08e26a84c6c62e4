/*
 * Turns labels and titles into file names that desktop file systems accept. sanitizeFileNamePart
 * replaces unsuitable characters and cutToUtf8Bytes limits the length in bytes; exportFileName and
 * exportSaveName combine the two. The limit of 251 leaves four of the 255 bytes for a point and a
 * three-letter extension.
 */
#include "app/services/export/export_file_name.h"

#include "app/core/text/ecma_text.h"

#include <QRegularExpression>

namespace tavoni {

namespace {

const QString exportFileNameFallback = QStringLiteral("Tavoni");

// QString::size() counts UTF-16 units, while the limit is in bytes: a Hangul syllable is one unit
// but three bytes.
qsizetype utf8Length(QStringView text)
{
    return text.toUtf8().size();
}

bool isForbiddenInFileName(QChar c)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // Control characters that are not white space (NUL, ESC, DEL, ...) would reach the name unseen otherwise.
    return forbidden.contains(c) || (c.category() == QChar::Other_Control && !ecma::isWhiteSpace(c));
}

} // namespace

// Example: " a  b/c " becomes "_a_b_c_" and then "a_b_c". Only white space is merged, so "a//b"
// gives "a__b".
QString sanitizeFileNamePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inSpace = false;
    for (const QChar c : text) {
        if (ecma::isWhiteSpace(c)) {
            if (!inSpace)
                out += u'_';
            inSpace = true;
            continue;
        }
        inSpace = false;
        out += isForbiddenInFileName(c) ? QChar(u'_') : c;
    }
    // Text made only of replaced characters ends up empty here, which both name builders answer
    // with a fallback.
    qsizetype from = 0;
    qsizetype to = out.size();
    while (from < to && out[from] == u'_')
        ++from;
    while (to > from && out[to - 1] == u'_')
        --to;
    return out.sliced(from, to - from);
}

QString cutToUtf8Bytes(const QString &text, qsizetype budget)
{
    // The budget can be zero or negative when a caller's prefix has used up the room.
    if (budget < 1)
        return {};
    if (utf8Length(text) <= budget)
        return text;
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair moves as one step, since half of it has no valid UTF-8 form. With a
        // budget of 4, "가나" is cut to "가": the second syllable would make 6 bytes.
        const bool pair = end + 1 < text.size() && text[end].isHighSurrogate() && text[end + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype bytes = utf8Length(QStringView(text).sliced(end, units));
        if (used + bytes > budget)
            break;
        used += bytes;
        end += units;
    }
    return text.first(end);
}

QString exportFileName(const QString &itemLabel, const QString &lectureTitle)
{
    const QString prefix = QStringLiteral("Tavoni_") + sanitizeFileNamePart(itemLabel) + u'_';
    // The prefix is kept whole and the title gets the rest: "Tavoni_스크립트_" takes 20 bytes and
    // leaves 231.
    const QString title = cutToUtf8Bytes(sanitizeFileNamePart(lectureTitle), 251 - utf8Length(prefix));
    return prefix + (title.isEmpty() ? QStringLiteral("강의") : title);
}

QString exportSaveName(const QString &name, const QString &extension)
{
    static const QRegularExpression trailingDots(QStringLiteral("[. ]+$"));
    // Windows reserves these names in any letter case and also with an extension, so "con.txt"
    // matches but "console" does not.
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"), QRegularExpression::CaseInsensitiveOption);

    QString safe = sanitizeFileNamePart(name);
    if (safe.isEmpty())
        safe = exportFileNameFallback;
    safe = cutToUtf8Bytes(safe, 251);
    // This follows the cut because the cut itself can leave a point at the end. A name such as
    // "..." becomes empty and needs the fallback a second time.
    const QRegularExpressionMatch trailing = trailingDots.match(safe);
    if (trailing.hasMatch())
        safe.truncate(trailing.capturedStart());
    if (safe.isEmpty())
        safe = exportFileNameFallback;
    if (reserved.match(safe).hasMatch())
        safe.prepend(QStringLiteral("Tavoni_"));
    // The prefix may have lengthened the name, so it is cut again; 254 is 255 less the point.
    return cutToUtf8Bytes(safe, 254 - utf8Length(extension)) + u'.' + extension;
}

} // namespace tavoni
