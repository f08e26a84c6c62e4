/*
 * Keeps a working copy of one block's texts while they are edited and turns it into a save request
 * or a cancel. The block and box markdown given to the constructor stay unchanged as the base;
 * edits go to m_texts and m_boxText, and dirty() compares the two sides. The setters change the
 * copy, signal the field, then call reportDirty(). save() hands the result out by signal, so
 * storing it is left to whoever listens.
 */
#include "app/views/detail/note_edit/note_major_editor_model.h"

#include "app/core/text/ecma_text.h"
#include "app/views/detail/note_edit/block_heading_lines.h"
#include "platform/async/guard.h"

#include <QRegularExpression>

namespace tavoni {

namespace {

const QString noteMajorEditorModelTag = QStringLiteral("[NoteEditor] ");

/// A heading line as a title: its number signs and the blanks after them taken away once.
QString withoutHeadingMarks(const QString &heading)
{
    // Takes two or three signs at the very start: "## Intro" gives "Intro", "# Intro" stays whole,
    // and "#### Intro" keeps its fourth sign as "# Intro".
    static const QRegularExpression marks(QStringLiteral("^#{2,3}\\s*"));
    return QString(heading).remove(marks);
}

} // namespace

NoteMajorEditorModel::NoteMajorEditorModel(
    NoteEditScope scope, MajorBlock block, std::optional<QString> boxMarkdown, bool draftAttached, QObject *parent)
    : QAbstractListModel(parent)
    , m_scope(scope)
    , m_block(std::move(block))
    , m_boxMarkdown(std::move(boxMarkdown))
    , m_draftAttached(draftAttached)
    , m_boxText(m_boxMarkdown.value_or(QString()))
{
    // Row i of m_texts pairs with m_block.parts[i]. In any other scope the list stays empty, so
    // there are no rows and the loops in dirty() and collect() do nothing.
    if (m_scope == NoteEditScope::body) {
        for (const NotePart &part : std::as_const(m_block.parts))
            m_texts.append(part.text);
    }
}

QString NoteMajorEditorModel::title() const
{
    return withoutHeadingMarks(m_block.heading);
}

void NoteMajorEditorModel::setBoxText(const QString &text)
{
    async::guard(noteMajorEditorModelTag, [&] {
        if (text == m_boxText)
            return;
        m_boxText = text;
        Q_EMIT boxTextChanged();
        reportDirty();
    });
}

int NoteMajorEditorModel::boxHeadingLines() const
{
    // Counts the starting markdown, not m_boxText, so the limit does not move as the user types.
    return BlockHeadingLines::count(m_boxMarkdown.value_or(QString()));
}

QString NoteMajorEditorModel::emptyNotice() const
{
    if (boxScope() && !m_boxMarkdown)
        return QStringLiteral("이 대주제에는 고칠 핵심 요약이 없어요");
    if (!boxScope() && m_block.parts.isEmpty())
        return QStringLiteral("이 대주제에는 고칠 본문이 없어요");
    return {};
}

bool NoteMajorEditorModel::dirty() const
{
    // A kept draft counts as a change even when every text equals the base, so save() then asks
    // for a save instead of cancelling.
    if (m_draftAttached)
        return true;
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        if (m_texts[i] != m_block.parts[i].text)
            return true;
    }
    return hasBox() && m_boxText != *m_boxMarkdown;
}

void NoteMajorEditorModel::setPartText(int row, const QString &text)
{
    async::guard(noteMajorEditorModelTag, [&] {
        // The range test must come before m_texts[row] is read; an equal text ends here without a
        // signal.
        if (row < 0 || row >= m_texts.size() || m_texts[row] == text)
            return;
        m_texts[row] = text;
        Q_EMIT dataChanged(index(row), index(row), { textRole });
        reportDirty();
    });
}

void NoteMajorEditorModel::rejectHeading()
{
    async::guard(noteMajorEditorModelTag, [&] {
        if (m_headingRejected)
            return;
        m_headingRejected = true;
        Q_EMIT headingRejectedChanged();
    });
}

void NoteMajorEditorModel::save()
{
    async::guard(noteMajorEditorModelTag, [&] {
        // Tested before the blank check: a box that started blank and was not touched cancels
        // instead of being refused, unless a draft is attached.
        if (!dirty()) {
            Q_EMIT cancelRequested();
            return;
        }
        if (hasBox() && ecma::isBlankText(m_boxText)) {
            Q_EMIT refused(blankBoxMessage);
            return;
        }
        Q_EMIT saveRequested(collect(), hasBox() ? std::optional(m_boxText) : std::nullopt);
    });
}

MajorBlock NoteMajorEditorModel::collect() const
{
    // Starting from a copy of the base carries the headings over; only the part texts are
    // replaced.
    MajorBlock block = m_block;
    for (qsizetype i = 0; i < m_texts.size(); ++i)
        block.parts[i].text = m_texts[i];
    return block;
}

void NoteMajorEditorModel::reportDirty()
{
    // m_lastDirty starts false, so with a draft attached the first field change reports true and
    // later ones report nothing.
    const bool now = dirty();
    if (now == m_lastDirty)
        return;
    m_lastDirty = now;
    Q_EMIT dirtyChanged(now);
}

int NoteMajorEditorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant NoteMajorEditorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_texts.size())
        return {};
    // Label and heading count come from the base part and only the text from the working copy,
    // which is why setPartText() announces textRole alone.
    const NotePart &part = m_block.parts[index.row()];
    switch (role) {
    case labelRole:
        return part.heading ? withoutHeadingMarks(*part.heading) : QString();
    case textRole:
        return m_texts[index.row()];
    case headingLinesRole:
        return BlockHeadingLines::count(part.text);
    default:
        return {};
    }
}

QHash<int, QByteArray> NoteMajorEditorModel::roleNames() const
{
    return { { labelRole, "label" }, { textRole, "text" }, { headingLinesRole, "headingLines" } };
}

} // namespace tavoni
