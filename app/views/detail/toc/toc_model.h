#pragma once

#include "app/views/detail/layout/detail_layout_scope.h"
#include "app/views/detail/toc/toc_logic.h"
#include "platform/state/subscription.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace state {
class Container;
}

/// The rows of a lecture's table of contents and what a tap on one does. The lecture's sections tree, notes and
/// boxes are handed in; the view state (open flag, reading tab) comes from the run serving the model.
/// The screen's shape is that of the `DetailLayoutScope` above the model's parent item (phone outside one).
class TocModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    /// A video lecture: a tap leaves its player to the section jump.
    Q_PROPERTY(bool youtube READ youtube WRITE setYoutube NOTIFY youtubeChanged)
    /// The sections tree is loaded and not empty: only then does the drawer exist.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool open READ open NOTIFY openChanged)

public:
    enum Role { IsMajorRole = Qt::UserRole + 1, LabelRole, TimeRole, ReachableRole, EndsEntryRole };

    explicit TocModel(QObject *parent = nullptr);
    ~TocModel() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    bool youtube() const { return m_youtube; }
    void setYoutube(bool youtube);
    bool available() const { return m_availability == TocAvailability::present; }
    bool open() const { return m_view.tocOpen; }

    // The lecture's data, as its providers give it.
    void setMajors(const AsyncListState &state, const QList<Major> &majors);
    void setCompleted(bool completed);
    /// The detailed notes' Markdown; none while they are not loaded or the lecture has none.
    void setNotes(const std::optional<QString> &notesMarkdown);
    void setBoxes(const AsyncListState &state, const std::optional<QList<CoreBox>> &boxes);
    void setBoxesLoadFailed(bool failed);

    const QList<TocRow> &tocRows() const { return m_rows; }
    std::optional<SectionJumpTab> target() const { return m_target; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// A tap on a row. Without a target tab (or on a dimmed row) nothing happens and the drawer stays; otherwise an
    /// audio lecture's player moves to the row's start (playing or paused as it was), the target tab is asked to
    /// show the place and the drawer closes.
    Q_INVOKABLE void tap(int row);
    /// The drawer's close action.
    Q_INVOKABLE void close();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void lectureIdChanged();
    void youtubeChanged();
    void availableChanged();
    void openChanged();

private:
    void followNavigation();
    void readShape();
    void rebuild();

    QString m_lectureId;
    bool m_youtube = false;
    std::optional<DetailShape> m_shape;
    QPointer<DetailLayoutScopeAttached> m_scope;

    QPointer<state::Container> m_run;
    state::Listener<NavigationNotifier> m_navigation;
    QMetaObject::Connection m_navigationConnection;
    LectureViewState m_view;

    AsyncListState m_majorsState;
    QList<Major> m_majors;
    bool m_completed = false;
    std::optional<QString> m_notes;
    AsyncListState m_boxesState;
    std::optional<QList<CoreBox>> m_boxes;
    bool m_boxesLoadFailed = false;

    TocAvailability m_availability = TocAvailability::unknown;
    std::optional<SectionJumpTab> m_target;
    QList<TocRow> m_rows;
};

} // namespace tavoni
