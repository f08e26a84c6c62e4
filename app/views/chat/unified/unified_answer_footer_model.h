#pragma once

#include "app/views/chat/unified/unified_answer_sources.h"
#include "platform/router/router.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The rows under a finished unified answer: each lecture it drew on as a group row followed by one row per
/// source, in rank order; with the headline and the note on missing lectures as properties.
class UnifiedAnswerFooterModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::UnifiedAnswerSources answer READ answer WRITE setAnswer NOTIFY answerChanged)
    /// The footer offers to ask the question again in another scope (a question precedes the answer).
    Q_PROPERTY(bool canAskAgain READ canAskAgain WRITE setCanAskAgain NOTIFY canAskAgainChanged)
    /// Where a tapped source opens.
    Q_PROPERTY(tavoni::router::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    /// "N개 강의의 M곳을 보고 답했어요"; empty without sources.
    Q_PROPERTY(QString headline READ headline NOTIFY answerChanged)
    Q_PROPERTY(QString missingText READ missingText NOTIFY answerChanged)
    /// False when the footer has nothing to say and is only a gap.
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)

public:
    enum class RowKind { Group, Source };
    Q_ENUM(RowKind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        /// A group's lecture title, or a source's place in its lecture.
        TextRole,
        /// A source's page or start time; empty for a group.
        TrailingRole,
        /// The lecture is gone: drawn grey, cannot be opened.
        GoneRole,
        /// A source with a section title.
        LocatedRole,
    };

    explicit UnifiedAnswerFooterModel(QObject *parent = nullptr);

    UnifiedAnswerSources answer() const { return m_answer; }
    void setAnswer(const UnifiedAnswerSources &answer);
    bool canAskAgain() const { return m_canAskAgain; }
    void setCanAskAgain(bool can);
    router::Router *router() const { return m_router; }
    void setRouter(router::Router *router);
    QString headline() const { return m_headline; }
    QString missingText() const { return m_missingText; }
    bool hasText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// A tapped source row: opens its lecture where the source lies; gone lectures and group rows do nothing.
    Q_INVOKABLE void openSource(int row);

Q_SIGNALS:
    void answerChanged();
    void canAskAgainChanged();
    void routerChanged();
    void hasTextChanged();

private:
    struct Row
    {
        RowKind kind;
        QString text;
        QString trailing;
        bool gone = false;
        bool located = false;
        /// Into the answer's sources; -1 for a group.
        qsizetype source = -1;
    };

    UnifiedAnswerSources m_answer;
    bool m_canAskAgain = false;
    QPointer<router::Router> m_router;
    QString m_headline;
    QString m_missingText;
    QList<Row> m_rows;
};

} // namespace tavoni
