/*
 * Derives stable keys for self-check questions from their text alone: normalize, hash, shorten,
 * then number the repeats. Changing any of these steps changes the keys and cuts existing attempts
 * off from their questions.
 */
#include "app/models/quiz/self_check_keys.h"

#include "platform/crypto/sha1_hex.h"

#include <QHash>
#include <QRegularExpression>

namespace tavoni {

namespace {

// Written out: Qt's \s misses no-break, ideographic and line-separator spaces, and QString::trimmed keeps U+FEFF.
const QString whiteSpaceClass = QStringLiteral(
    "[\\t\\n\\x{000B}\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
    "\\x{FEFF}]");

// U+0085 is trimmed at the ends only: the class used for inner runs lacks it, so inside a text it
// stays as it is.
bool isTrimmedSpace(QChar c)
{
    static const QRegularExpression space(QStringLiteral("^") + whiteSpaceClass + QStringLiteral("$"));
    return c == QChar(0x0085) || space.match(QString(c)).hasMatch();
}

constexpr int keyDigits = 12;

} // namespace

QString normalizedSelfCheckText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmedSpace(text.at(end - 1)))
        --end;
    static const QRegularExpression runs(whiteSpaceClass + QStringLiteral("+"));
    // Trimming comes first, so no blank is left at either end; inside, "a", a tab, a line break
    // and "b" become "a b".
    return text.mid(begin, end - begin).replace(runs, QStringLiteral(" "));
}

QStringList selfCheckKeys(const QStringList &questions)
{
    QHash<QString, int> seen;
    QStringList keys;
    for (const QString &question : questions) {
        const QString base = crypto::sha1Hex(normalizedSelfCheckText(question).toUtf8()).left(keyDigits);
        // Counts the shortened digest, starting from 0 for a new one: three equal questions get
        // the base, then "-2" and "-3". Reordering them moves the suffixes.
        const int occurrence = ++seen[base];
        keys.append(occurrence == 1 ? base : base + u'-' + QString::number(occurrence));
    }
    return keys;
}

} // namespace tavoni
