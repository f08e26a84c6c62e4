/*
 * Takes the at-a-glance text apart for editing and puts it back together. split finds the first
 * self-check heading, keeps the text before it as the head and reads the question lines after it;
 * the line index stored in an item is what lets assemble put the edited version in the right
 * place. assemble then splits its own result again and throws when the head or the questions read
 * back differently. The patterns are built once, on first use, and are shared with
 * parseStudyCheck.
 */
#include "app/models/notes/study_check_edit_service.h"

#include "app/core/text/ecma_pattern.h"
#include "app/core/text/ecma_text.h"

#include <QHash>

namespace tavoni {

namespace {

const QString selfCheckWordForm = QStringLiteral(u"자가%1*점검");

QString headingForm()
{
    return QStringLiteral(u"%3#{1,3}%1*%2*") + selfCheckWordForm + QStringLiteral(u"%2*%4");
}

/// The line an edited item is saved as: one marker form, single spaces, question and answer on one line.
QString rebuiltItemLine(const StudyCheckItem &item)
{
    // With prefix "- ", question "a", LF, "b", arrow "→" and answer "c" this gives "- **Q.** a b →
    // **A.** c". The folding is needed because split reads a question from a single line.
    return item.prefix + QStringLiteral(u"**Q.** ") + ecma::trimmed(StudyCheckEditService::foldToOneLine(item.question))
        + u' ' + item.arrow + QStringLiteral(u" **A.** ")
        + ecma::trimmed(StudyCheckEditService::foldToOneLine(item.answer));
}

/// Splits `rebuilt` again and throws at the first way it differs from what was edited.
void verifyAssembled(
    const QString &rebuilt, const StudyCheckDoc &doc, const QString &head, const QList<StudyCheckItem> &items)
{
    const StudyCheckDoc again = StudyCheckEditService::split(rebuilt);
    if (again.items.size() != doc.items.size())
        throw StudyCheckAssembleError(QStringLiteral(
            u"고친 내용이 문항 구조를 바꿔서 저장하지 못했어요. 줄바꿈이나 `Q.`·`→` 같은 표시를 확인해 주세요"));
    if ((again.headingLine >= 0) != (doc.headingLine >= 0))
        throw StudyCheckAssembleError(QStringLiteral(u"한눈에 칸에는 스스로 점검 구역을 여는 제목 줄을 넣을 수 "
                                                     u"없어요. 새로 넣은 `#` 제목 줄을 빼고 다시 시도해 주세요"));
    if (ecma::trimmedEnd(again.head) != ecma::trimmedEnd(head))
        throw StudyCheckAssembleError(
            QStringLiteral(u"한눈에에 넣은 내용이 문항 영역을 침범했어요. 제목 줄(`#`)을 빼고 다시 시도해 주세요"));
    // Items are compared by position, so `items` must come in line order. A question "a → **A.**
    // b" with the answer "c" fails here: the pattern stops at the first arrow followed by an
    // answer marker and reads the question back as "a".
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool same = i < again.items.size()
            && again.items[i].question == ecma::trimmed(StudyCheckEditService::foldToOneLine(items[i].question))
            && again.items[i].answer == ecma::trimmed(StudyCheckEditService::foldToOneLine(items[i].answer));
        if (!same)
            throw StudyCheckAssembleError(QStringLiteral(
                u"고친 문항이 저장 형식에 맞지 않아요. `→`·`**` 같은 표시를 지우지 않았는지 확인해 주세요"));
    }
}

} // namespace

const QRegularExpression &StudyCheckEditService::selfCheckWordRe()
{
    static const QRegularExpression pattern = ecmaPattern(selfCheckWordForm);
    return pattern;
}

const QRegularExpression &StudyCheckEditService::headingRe()
{
    static const QRegularExpression pattern = ecmaPattern(headingForm());
    return pattern;
}

const QRegularExpression &StudyCheckEditService::headingInTextRe()
{
    static const QRegularExpression pattern = ecmaPattern(headingForm(), EcmaLines::each);
    return pattern;
}

const QRegularExpression &StudyCheckEditService::qaRe()
{
    // Callers read groups 1 to 4 by number, so a capturing group added in between would shift what
    // they get.
    static const QRegularExpression pattern
        = ecmaPattern(QStringLiteral(u"%3(%2*?)\\*\\*Q\\.?\\*\\*%1*(%2+?)%1*(→|->)%1*\\*\\*A\\.?\\*\\*%1*(%2+)%4"));
    return pattern;
}

bool StudyCheckEditService::isHeading(const QString &trimmedLine)
{
    return headingRe().match(trimmedLine).hasMatch();
}

StudyCheckDoc StudyCheckEditService::split(const QString &text)
{
    StudyCheckDoc doc;
    doc.lines = text.split(u'\n');
    for (int i = 0; i < doc.lines.size(); ++i) {
        if (isHeading(ecma::trimmed(doc.lines[i]))) {
            doc.headingLine = i;
            break;
        }
    }
    const QStringList head = doc.headingLine < 0 ? doc.lines : doc.lines.first(doc.headingLine);
    doc.head = ecma::trimmedEnd(head.join(u'\n'));
    if (doc.headingLine < 0)
        return doc;
    // Every later line is a candidate, across any later headings.
    for (int i = doc.headingLine + 1; i < doc.lines.size(); ++i) {
        // The line is matched untrimmed, so that indentation before the question marker lands in
        // the prefix and survives the rewrite.
        const QRegularExpressionMatch match = qaRe().match(doc.lines[i]);
        if (!match.hasMatch())
            continue;
        doc.items.append({
            .lineIndex = i,
            .prefix = match.captured(1),
            .question = ecma::trimmed(match.capturedView(2)),
            .answer = ecma::trimmed(match.capturedView(4)),
            .arrow = match.captured(3),
        });
    }
    return doc;
}

QString StudyCheckEditService::assemble(
    const StudyCheckDoc &doc, const QString &head, const QList<StudyCheckItem> &items)
{
    QHash<int, const StudyCheckItem *> byLine;
    // Of two items with the same line index, the later one replaces the earlier.
    for (const StudyCheckItem &item : items)
        byLine.insert(item.lineIndex, &item);
    QStringList tail;
    if (doc.headingLine >= 0) {
        // The heading and every line that is no edited item stay exactly as they were.
        for (int i = doc.headingLine; i < doc.lines.size(); ++i) {
            const auto edited = byLine.constFind(i);
            tail.append(edited != byLine.cend() ? rebuiltItemLine(**edited) : doc.lines[i]);
        }
    }
    QString rebuilt = ecma::trimmedEnd(head);
    if (!tail.isEmpty())
        rebuilt += QStringLiteral(u"\n\n") + tail.join(u'\n');
    // When a text with a self-check heading ended with LF, the last entry of `doc.lines` is empty,
    // so the join has already restored the LF and no second one is added.
    if (!rebuilt.endsWith(u'\n'))
        rebuilt += u'\n';
    verifyAssembled(rebuilt, doc, head, items);
    return rebuilt;
}

QString StudyCheckEditService::foldToOneLine(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            while (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n'))
                ++i;
            folded += u' ';
        } else {
            folded += c;
        }
    }
    // The second pass also catches spaces that stood beside a line break: "a ", LF, " b" first
    // becomes "a", three spaces, "b", and ends as "a b".
    QString collapsed;
    collapsed.reserve(folded.size());
    for (const QChar c : folded) {
        if (c == u' ' && collapsed.endsWith(u' '))
            continue;
        collapsed += c;
    }
    return collapsed;
}

} // namespace tavoni
