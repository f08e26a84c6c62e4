#pragma once

#include "app/models/notes/study_check_parse.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The at-a-glance text as the self-check view draws it: the lead, the body without its first heading (the card's
/// own title takes its place), and one row per self-check question with whether it is ticked and whether its answer
/// is unfolded. Which answers are open lives only as long as the model and is never saved.
class StudyCheckModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    /// The ticked item indices, as `StudyCheckSync` holds them.
    Q_PROPERTY(QList<int> checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(QString lead READ lead NOTIFY markdownChanged)
    Q_PROPERTY(QString body READ body NOTIFY markdownChanged)
    Q_PROPERTY(int count READ count NOTIFY markdownChanged)

public:
    enum Role { questionRole = Qt::UserRole + 1, answerRole, tickedRole, openRole };

    explicit StudyCheckModel(QObject *parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    QList<int> checked() const { return m_checked; }
    void setChecked(const QList<int> &checked);
    QString lead() const { return m_data.lead; }
    QString body() const { return m_body; }
    int count() const { return int(m_data.items.size()); }

    /// Unfolds or folds the answer of row `row`; nothing is saved.
    Q_INVOKABLE void toggleOpen(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// `body` without its first line that starts (after white space) with "#", trimmed; unchanged without one.
    static QString withoutFirstHeading(const QString &body);

Q_SIGNALS:
    void markdownChanged();
    void checkedChanged();

private:
    QString m_markdown;
    StudyCheckData m_data;
    QString m_body;
    QList<int> m_checked;
    QSet<int> m_open;
};

} // namespace tavoni
