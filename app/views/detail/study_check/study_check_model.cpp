/*
 * Parses one at-a-glance text into rows and answers each row's ticked and open state from two
 * collections of row numbers kept beside the parsed items. New text resets the whole model, since
 * every row may differ. A tick or an unfold leaves the rows standing and reports just the role it
 * touched. Ticks are handed in from outside as a complete list, while open rows are flipped here
 * one at a time.
 */
#include "app/views/detail/study_check/study_check_model.h"

#include "app/core/text/ecma_text.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString studyCheckModelTag = QStringLiteral("[study-check-view] ");

} // namespace

StudyCheckModel::StudyCheckModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void StudyCheckModel::setMarkdown(const QString &markdown)
{
    async::guard(studyCheckModelTag, [&] {
        if (markdown == m_markdown)
            return;
        beginResetModel();
        m_markdown = markdown;
        m_data = parseStudyCheck(markdown);
        m_body = withoutFirstHeading(m_data.body);
        endResetModel();
        // Comes after the reset is complete, because lead, body and count share this signal and
        // must already hold the new text when bindings read them.
        Q_EMIT markdownChanged();
    });
}

void StudyCheckModel::setChecked(const QList<int> &checked)
{
    async::guard(studyCheckModelTag, [&] {
        if (checked == m_checked)
            return;
        m_checked = checked;
        // The new list may differ from the old one at any row, so the whole range is reported.
        // Without items the last row would be -1, so nothing is reported.
        if (!m_data.items.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_data.items.size()) - 1), { tickedRole });
        Q_EMIT checkedChanged();
    });
}

void StudyCheckModel::toggleOpen(int row)
{
    async::guard(studyCheckModelTag, [&] {
        if (row < 0 || row >= m_data.items.size())
            return;
        // remove() tells whether the row was in the set, so one call both tests and folds: the
        // first tap on row 2 finds nothing and inserts it, the second removes it.
        if (!m_open.remove(row))
            m_open.insert(row);
        Q_EMIT dataChanged(index(row), index(row), { openRole });
    });
}

int StudyCheckModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_data.items.size());
}

QVariant StudyCheckModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_data.items.size())
        return {};
    const StudyCheckPair &item = m_data.items[index.row()];
    switch (role) {
    case questionRole:
        return item.question;
    case answerRole:
        return item.answer;
    case tickedRole:
        return m_checked.contains(index.row());
    case openRole:
        return m_open.contains(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> StudyCheckModel::roleNames() const
{
    return { { questionRole, "question" }, { answerRole, "answer" }, { tickedRole, "ticked" }, { openRole, "open" } };
}

QString StudyCheckModel::withoutFirstHeading(const QString &body)
{
    QStringList lines = body.split(u'\n');
    // Only the first heading goes: "Intro\n# Title\nText\n# More" becomes "Intro\nText\n# More".
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (ecma::trimmedStart(lines[i]).startsWith(u'#')) {
            lines.removeAt(i);
            return ecma::trimmed(lines.join(u'\n'));
        }
    }
    return body;
}

} // namespace tavoni
