#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/major.h"
#include "app/views/detail/toc/toc_logic.h"
#include "platform/state/subscription.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

Q_MOC_INCLUDE("app/views/detail/toc/toc_button.h")
Q_MOC_INCLUDE("app/views/detail/toc/toc_model.h")

namespace tavoni {

namespace state {
class Container;
}

class BoxesDataNotifier;
class LectureCompletedNotifier;
class LectureNotesNotifier;
class MajorsDataNotifier;
class TocButton;
class TocModel;

/// What the table of contents reads of one lecture, followed in the run serving it: the majors, whether the
/// lecture is completed, the notes and the boxes, handed on to the panel's model and the bars' button on every
/// change. `changed` tells every change, the first reading included.
class TocSources : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    Q_PROPERTY(tavoni::TocModel *model READ model WRITE setModel NOTIFY targetsChanged)
    Q_PROPERTY(tavoni::TocButton *button READ button WRITE setButton NOTIFY targetsChanged)

public:
    explicit TocSources(QObject *parent = nullptr);
    ~TocSources() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    TocModel *model() const { return m_model; }
    void setModel(TocModel *model);
    TocButton *button() const { return m_button; }
    void setButton(TocButton *button);

    void classBegin() override { }
    void componentComplete() override;

    /// Follows `lectureId` in `run`; an empty id follows nothing.
    void follow(state::Container &run, const QString &lectureId);

    AsyncListState majorsState() const;
    QList<Major> majors() const;
    bool completed() const;
    std::optional<QString> notes() const;
    AsyncListState boxesState() const;
    std::optional<QList<CoreBox>> boxes() const;
    bool boxesLoadFailed() const;

Q_SIGNALS:
    void changed();
    void lectureIdChanged();
    void targetsChanged();

private:
    void connectAll();
    void handOn();

    QPointer<state::Container> m_run;
    QString m_lectureId;
    state::Listener<MajorsDataNotifier> m_majors;
    state::Listener<LectureCompletedNotifier> m_completed;
    state::Listener<LectureNotesNotifier> m_notes;
    state::Listener<BoxesDataNotifier> m_boxes;
    std::vector<QMetaObject::Connection> m_connections;
    QPointer<TocModel> m_model;
    QPointer<TocButton> m_button;
};

} // namespace tavoni
