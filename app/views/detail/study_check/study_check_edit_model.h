#pragma once

#include "app/models/notes/study_check_edit_service.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// What the at-a-glance editor edits: the head and, per self-check question, its question and its answer. Items
/// can be neither added, removed nor reordered. Saving rebuilds the text; an edit that would not read back as typed
/// is refused with its message in a snack bar and every edit stays.
class StudyCheckEditModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    /// The at-a-glance text the edit starts from; setting it starts the edit anew.
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(QString head READ head WRITE setHead NOTIFY headChanged)
    /// A kept draft was put into the text after a conflict: the edit counts as changed even untouched.
    Q_PROPERTY(bool draftAttached READ draftAttached WRITE setDraftAttached NOTIFY draftAttachedChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY dirtyChanged)

public:
    enum Role { questionRole = Qt::UserRole + 1, answerRole, numberRole };

    explicit StudyCheckEditModel(QObject *parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    /// Starts the edit from a doc already split.
    void setDoc(const StudyCheckDoc &doc);
    QString head() const { return m_head; }
    void setHead(const QString &head);
    bool draftAttached() const { return m_draftAttached; }
    void setDraftAttached(bool attached);
    bool dirty() const { return m_reportedDirty; }

    Q_INVOKABLE void setQuestion(int row, const QString &text);
    Q_INVOKABLE void setAnswer(int row, const QString &text);
    /// The save button: without a change the edit is cancelled; otherwise the rebuilt text is handed on.
    Q_INVOKABLE void save();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void markdownChanged();
    void headChanged();
    void draftAttachedChanged();
    /// Told each time the edit turns changed or back.
    void dirtyChanged(bool dirty);
    void saveRequested(const QString &text);
    void cancelRequested();

private:
    void reportDirty();
    bool computeDirty() const;

    QString m_markdown;
    StudyCheckDoc m_doc;
    QString m_head;
    QList<StudyCheckItem> m_items;
    bool m_draftAttached = false;
    bool m_reportedDirty = false;
};

} // namespace tavoni
