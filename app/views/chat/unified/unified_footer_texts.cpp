/*
 * Builds the Korean texts for a unified answer's footer from its sources and missing lectures. The
 * functions keep no state, and each absent or empty value has its own fallback text.
 */
#include "app/views/chat/unified/unified_footer_texts.h"

#include "app/core/text/ecma_text.h"
#include "app/core/text/markdown_prep.h"

#include <QTextBoundaryFinder>

namespace tavoni {

namespace {

constexpr int missingTitleGraphemes = 20;

// Cut by what a reader counts as characters, so that an emoji or a decomposed syllable is never split.
QString cutToGraphemes(const QString &text, int most)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int graphemes = 0;
    qsizetype cutAt = 0;
    while (finder.toNextBoundary() != -1) {
        ++graphemes;
        // Remembers the end of the last grapheme that fits. With a limit of 20, a title of 21 is
        // cut after the 20th and gets "…", while one of exactly 20 comes back whole.
        if (graphemes == most)
            cutAt = finder.position();
    }
    return graphemes > most ? text.left(cutAt) + QStringLiteral("…") : text;
}

} // namespace

QString unifiedMissingText(const QList<ChatMissingLecture> &missing)
{
    if (missing.isEmpty())
        return QString();
    const QString trimmed = ecma::trimmed(missing.first().title);
    const QString title
        = trimmed.isEmpty() ? QStringLiteral("제목 없는") : cutToGraphemes(trimmed, missingTitleGraphemes);
    if (missing.size() == 1) {
        // A title already ending in "강의" does not get the word twice. A shortened title ends in
        // "…" and so does get it.
        const QString named = title.endsWith(QStringLiteral("강의")) ? title : title + QStringLiteral(" 강의");
        return QStringLiteral("아직 준비 중인 ") + named + QStringLiteral("는 이번 답에서 빠졌어요");
    }
    // The first lecture is named, so three missing lectures read as "외 2개".
    return (trimmed.isEmpty() ? QStringLiteral("제목 없는 강의") : title) + QStringLiteral(" 외 ")
        + QString::number(missing.size() - 1) + QStringLiteral("개 강의는 아직 준비 중이라 이번 답에서 빠졌어요");
}

QString unifiedSourcePlace(const ChatSource &source)
{
    if (source.sectionTitle && !source.sectionTitle->isEmpty())
        return displayTitle(*source.sectionTitle);
    return QStringLiteral("위치 정보 없음");
}

QString unifiedSourceTrailing(const ChatSource &source)
{
    // Checked before the kind, so a book whose lecture is gone shows the dash and not its page.
    if (!source.lectureId)
        return QStringLiteral("—");
    if (source.sourceKind == QLatin1String("book"))
        return source.pageLabel().value_or(QString());
    return source.startLabel().value_or(QStringLiteral("—"));
}

} // namespace tavoni
