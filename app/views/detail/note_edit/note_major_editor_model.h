#pragma once

#include "app/models/notes/note_edit_service.h"
#include "app/services/study/study_services.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// What the editor of one major edits: per part of its body a field (its sub heading as the label, none for the
/// introduction), or the one field of its key-point box. Headings cannot be added, removed or changed; each field may
/// hold no more heading-like lines than it started with. Made by the note editor page for each editing base.
class NoteMajorEditorModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the note editor page")
    /// The major's heading without its number signs.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool boxScope READ boxScope CONSTANT)
    /// A box editor with a box to edit.
    Q_PROPERTY(bool hasBox READ hasBox CONSTANT)
    /// The box field's text.
    Q_PROPERTY(QString boxText READ boxText WRITE setBoxText NOTIFY boxTextChanged)
    /// How many heading-like lines the box field may hold.
    Q_PROPERTY(int boxHeadingLines READ boxHeadingLines CONSTANT)
    /// What the editor says instead of fields when there is nothing to edit; empty otherwise.
    Q_PROPERTY(QString emptyNotice READ emptyNotice CONSTANT)
    /// A typed or pasted heading line was refused since the editor was made.
    Q_PROPERTY(bool headingRejected READ headingRejected NOTIFY headingRejectedChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY dirtyChanged)

public:
    enum Role { labelRole = Qt::UserRole + 1, textRole, headingLinesRole };

    NoteMajorEditorModel(NoteEditScope scope, MajorBlock block, std::optional<QString> boxMarkdown, bool draftAttached,
        QObject *parent = nullptr);

    QString title() const;
    bool boxScope() const { return m_scope == NoteEditScope::box; }
    bool hasBox() const { return boxScope() && m_boxMarkdown.has_value(); }
    QString boxText() const { return m_boxText; }
    void setBoxText(const QString &text);
    int boxHeadingLines() const;
    QString emptyNotice() const;
    bool headingRejected() const { return m_headingRejected; }
    /// Changed against the block and box the editor started from, or carrying a kept draft.
    bool dirty() const;

    Q_INVOKABLE void setPartText(int row, const QString &text);
    /// A field refused an edit: the warning shows from now on.
    Q_INVOKABLE void rejectHeading();
    /// The save button: unchanged cancels, a blank box is refused with `blankBoxMessage`, else `saveRequested`.
    Q_INVOKABLE void save();
    /// The block with the fields' texts, headings as they were.
    MajorBlock collect() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static inline const QString blankBoxMessage = QStringLiteral("핵심 요약은 비울 수 없어요");

Q_SIGNALS:
    void boxTextChanged();
    void headingRejectedChanged();
    /// Told each time a field change turns the edit changed or back; a fresh editor tells nothing before.
    void dirtyChanged(bool dirty);
    /// The edited block and, for a box editor, the box field's text.
    void saveRequested(const tavoni::MajorBlock &block, const std::optional<QString> &boxText);
    void cancelRequested();
    /// A sentence for the user about a save that did not start.
    void refused(const QString &message);

private:
    void reportDirty();

    NoteEditScope m_scope;
    MajorBlock m_block;
    std::optional<QString> m_boxMarkdown;
    bool m_draftAttached;
    QList<QString> m_texts;
    QString m_boxText;
    bool m_lastDirty = false;
    bool m_headingRejected = false;
};

} // namespace tavoni
