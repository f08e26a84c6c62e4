/*
 * Lists the sources behind a unified answer as flat rows, a heading for each group followed by its
 * sources, next to a headline and a text for what is missing. setAnswer() rebuilds rows and texts
 * together inside one model reset, and data() serves the rows to QML by role. openSource() goes
 * the other way, from a row number back to the source in the stored answer.
 */
#include "app/views/chat/unified/unified_answer_footer_model.h"

#include "app/providers/chat/unified_chat_rules.h"
#include "app/views/chat/unified/unified_footer_texts.h"
#include "app/views/chat/unified/unified_source_open.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/router/router.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {
const QString unifiedAnswerFooterModelTag = QStringLiteral("[Chat] ");
}

UnifiedAnswerFooterModel::UnifiedAnswerFooterModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void UnifiedAnswerFooterModel::setAnswer(const UnifiedAnswerSources &answer)
{
    async::guard(unifiedAnswerFooterModelTag, [&] {
        if (answer == m_answer)
            return;
        // hasText() is worked out from several fields, so it is compared before and after the
        // change and signalled only when it flips.
        const bool hadText = hasText();
        beginResetModel();
        m_answer = answer;
        m_rows.clear();
        for (const UnifiedSourceGroup &group : groupUnifiedSources(m_answer.sources)) {
            // A heading has no source of its own, and -1 makes openSource() pass over it. A group
            // with two sources gives three rows: the heading, then both sources.
            m_rows.append({ RowKind::Group, group.title, QString(), !group.lectureId, false, -1 });
            for (qsizetype i = 0; i < group.sources.size(); ++i) {
                // The group holds copies; the row points back at the answer's own source, which is what opens.
                const ChatSource &source = group.sources.at(i);
                m_rows.append({ RowKind::Source, unifiedSourcePlace(source), unifiedSourceTrailing(source),
                    !source.lectureId, source.sectionTitle && !source.sectionTitle->isEmpty(), group.positions.at(i) });
            }
        }
        m_headline = unifiedSeenHeadline(m_answer.sources).value_or(QString());
        m_missingText = unifiedMissingText(m_answer.missing);
        endResetModel();
        // Signalled after the reset has ended, so handlers read rows and texts that belong to the
        // same answer.
        Q_EMIT answerChanged();
        if (hadText != hasText())
            Q_EMIT hasTextChanged();
    });
}

void UnifiedAnswerFooterModel::setCanAskAgain(bool can)
{
    async::guard(unifiedAnswerFooterModelTag, [&] {
        if (can == m_canAskAgain)
            return;
        // With no headline and nothing missing, switching this on turns hasText() from false to
        // true; with a headline present it stays true and only the first signal goes out.
        const bool hadText = hasText();
        m_canAskAgain = can;
        Q_EMIT canAskAgainChanged();
        if (hadText != hasText())
            Q_EMIT hasTextChanged();
    });
}

void UnifiedAnswerFooterModel::setRouter(router::Router *router)
{
    if (router == m_router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

bool UnifiedAnswerFooterModel::hasText() const
{
    return !m_headline.isEmpty() || !m_answer.missing.isEmpty() || m_canAskAgain;
}

int UnifiedAnswerFooterModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which would be a row, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant UnifiedAnswerFooterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows[index.row()];
    switch (role) {
    case KindRole:
        return int(row.kind);
    case TextRole:
        return row.text;
    case TrailingRole:
        return row.trailing;
    case GoneRole:
        return row.gone;
    case LocatedRole:
        return row.located;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> UnifiedAnswerFooterModel::roleNames() const
{
    return {
        { KindRole, "kind" },
        { TextRole, "text" },
        { TrailingRole, "trailing" },
        { GoneRole, "gone" },
        { LocatedRole, "located" },
    };
}

void UnifiedAnswerFooterModel::openSource(int row)
{
    async::guard(unifiedAnswerFooterModelTag, [&] {
        // The row number comes from the caller, so numbers outside the list and headings are
        // turned away before anything is indexed.
        if (row < 0 || row >= m_rows.size() || m_rows[row].kind != RowKind::Source || m_rows[row].source < 0)
            return;
        // The container is looked up at each call; without one the failure is logged and nothing
        // opens.
        state::Container *run = state::containerServing(this);
        if (!run) {
            log::write(QStringLiteral("[Chat] 출처를 열 실행 환경을 찾지 못했어요"));
            return;
        }
        openUnifiedSource(this, *run, m_router, m_answer.sources[m_rows[row].source]);
    });
}

} // namespace tavoni
