/*
 * Serves the question and answer pairs of one document as an editable list, beside an editable
 * head text. setMarkdown splits the text into m_doc, which stays as the baseline, and copies its
 * items and head into m_items and m_head, which the setters then change. Each change ends in
 * reportDirty, which compares the copies with the baseline and signals only when the outcome
 * flips. save either asks to cancel or assembles the edits into text and passes it on by signal;
 * it stores nothing itself.
 */
#include "app/views/detail/study_check/study_check_edit_model.h"

#include "app/shell/error_presenter.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString studyCheckEditModelTag = QStringLiteral("[study-check-editor] ");

} // namespace

StudyCheckEditModel::StudyCheckEditModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void StudyCheckEditModel::setMarkdown(const QString &markdown)
{
    async::guard(studyCheckEditModelTag, [&] {
        // Setting the same text again must not reset the model, as that would throw away the
        // user's edits. It is split again only while m_doc has no lines, as before the first load.
        if (markdown == m_markdown && !m_doc.lines.isEmpty())
            return;
        m_markdown = markdown;
        setDoc(StudyCheckEditService::split(markdown));
        Q_EMIT markdownChanged();
    });
}

void StudyCheckEditModel::setDoc(const StudyCheckDoc &doc)
{
    // The rows are swapped between the begin and end of the reset so that views drop what they
    // knew of the old ones. The signals follow only when items, head and baseline all belong to
    // the new document.
    beginResetModel();
    m_doc = doc;
    m_items = doc.items;
    m_head = doc.head;
    endResetModel();
    Q_EMIT headChanged();
    reportDirty();
}

void StudyCheckEditModel::setHead(const QString &head)
{
    async::guard(studyCheckEditModelTag, [&] {
        if (head == m_head)
            return;
        m_head = head;
        Q_EMIT headChanged();
        reportDirty();
    });
}

void StudyCheckEditModel::setDraftAttached(bool attached)
{
    async::guard(studyCheckEditModelTag, [&] {
        if (attached == m_draftAttached)
            return;
        m_draftAttached = attached;
        Q_EMIT draftAttachedChanged();
        reportDirty();
    });
}

void StudyCheckEditModel::setQuestion(int row, const QString &text)
{
    async::guard(studyCheckEditModelTag, [&] {
        if (row < 0 || row >= m_items.size() || m_items[row].question == text)
            return;
        m_items[row].question = text;
        Q_EMIT dataChanged(index(row), index(row), { questionRole });
        reportDirty();
    });
}

void StudyCheckEditModel::setAnswer(int row, const QString &text)
{
    async::guard(studyCheckEditModelTag, [&] {
        if (row < 0 || row >= m_items.size() || m_items[row].answer == text)
            return;
        m_items[row].answer = text;
        Q_EMIT dataChanged(index(row), index(row), { answerRole });
        reportDirty();
    });
}

bool StudyCheckEditModel::computeDirty() const
{
    // An attached draft counts as a change even when all the text equals the baseline.
    if (m_draftAttached || m_head != m_doc.head)
        return true;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // One index fits both lists because setDoc fills them from the same document and the
        // setters edit rows in place, without adding or removing any.
        if (m_items[i].question != m_doc.items[i].question || m_items[i].answer != m_doc.items[i].answer)
            return true;
    }
    return false;
}

void StudyCheckEditModel::reportDirty()
{
    const bool dirty = computeDirty();
    // Typing a first letter signals true, further letters signal nothing, and restoring the
    // original text signals false.
    if (dirty == m_reportedDirty)
        return;
    m_reportedDirty = dirty;
    Q_EMIT dirtyChanged(dirty);
}

void StudyCheckEditModel::save()
{
    async::guard(studyCheckEditModelTag, [&] {
        if (!computeDirty()) {
            Q_EMIT cancelRequested();
            return;
        }
        QString text;
        try {
            text = StudyCheckEditService::assemble(m_doc, m_head, m_items);
        } catch (const StudyCheckAssembleError &refused) {
            // A refused assembly leaves the edits and the baseline as they were, so the user can
            // correct the text and save again.
            ErrorPresenter::show(this, refused.message());
            return;
        }
        // The baseline does not move here: the model stays dirty until a new document is set or
        // the changes are taken back.
        Q_EMIT saveRequested(text);
    });
}

int StudyCheckEditModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant StudyCheckEditModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    switch (role) {
    case questionRole:
        return m_items[index.row()].question;
    case answerRole:
        return m_items[index.row()].answer;
    case numberRole:
        return index.row() + 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> StudyCheckEditModel::roleNames() const
{
    return { { questionRole, "question" }, { answerRole, "answer" }, { numberRole, "number" } };
}

} // namespace tavoni
