#include "app/widgets/keep_all_text.h"

#include <QTextBoundaryFinder>

namespace tavoni {

namespace {

constexpr char16_t wordJoiner = 0x2060;

bool holdsHangul(QStringView word)
{
    for (const char32_t point : word.toUcs4()) {
        if (QChar::script(point) == QChar::Script_Hangul)
            return true;
    }
    return false;
}

/// The word with a joiner between each two of its characters as the reader sees them (grapheme clusters).
void appendJoined(QString &out, QStringView word)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, word.data(), int(word.size()));
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end > 0; end = clusters.toNextBoundary()) {
        if (start > 0)
            out += QChar(wordJoiner);
        out += word.mid(start, end - start);
        start = end;
    }
}

} // namespace

QString keepAllBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            out += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QStringView word = QStringView(text).mid(i, end - i);
        if (holdsHangul(word))
            appendJoined(out, word);
        else
            out += word;
        i = end;
    }
    return out;
}

} // namespace tavoni
