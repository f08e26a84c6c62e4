#pragma once

#include "app/views/detail/toc/toc_logic.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace state {
class Container;
}

/// The table of contents' button over a tab bar: whether the bar shows it, keeps its room or leaves it out, and
/// the open flag it toggles. The sections tree's state is handed in; the view state comes from the run serving it.
class TocButton : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    /// The screen's `DetailShape`, -1 outside a detail screen (counted as phone).
    Q_PROPERTY(int shape READ shapeValue WRITE setShapeValue NOTIFY shapeChanged)
    /// With the label "목차" beside the icon.
    Q_PROPERTY(bool labeled READ labeled WRITE setLabeled NOTIFY labeledChanged)
    /// The bar takes the button (shown or as a placeholder).
    Q_PROPERTY(bool present READ present NOTIFY changed)
    /// Room kept, nothing drawn: the tree is not known yet.
    Q_PROPERTY(bool placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY labeledChanged)

public:
    explicit TocButton(QObject *parent = nullptr);
    ~TocButton() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    int shapeValue() const { return m_shape ? int(*m_shape) : -1; }
    void setShapeValue(int shape);
    bool labeled() const { return m_labeled; }
    void setLabeled(bool labeled);

    TocButtonFace face() const { return m_face; }
    bool present() const { return m_face != TocButtonFace::absent; }
    bool placeholder() const { return m_face == TocButtonFace::placeholder; }
    bool open() const { return m_view.tocOpen; }
    QString tooltip() const { return tocButtonTooltip(open()); }
    QString label() const;

    // The lecture's sections tree, as its provider gives it.
    void setMajors(const AsyncListState &state);
    void setCompleted(bool completed);

    /// Closes an open drawer, opens a closed one.
    Q_INVOKABLE void toggle();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void lectureIdChanged();
    void shapeChanged();
    void labeledChanged();
    void changed();

private:
    void followNavigation();
    void update();

    QString m_lectureId;
    std::optional<DetailShape> m_shape;
    bool m_labeled = true;

    QPointer<state::Container> m_run;
    state::Listener<NavigationNotifier> m_navigation;
    QMetaObject::Connection m_navigationConnection;
    LectureViewState m_view;

    AsyncListState m_majorsState;
    bool m_completed = false;
    TocButtonFace m_face = TocButtonFace::absent;
};

} // namespace tavoni
