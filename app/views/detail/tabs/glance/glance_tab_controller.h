#pragma once

// moc cannot parse the C++20 standard headers that the notes' stamp pulls in; it needs none of their types.
#ifndef Q_MOC_RUN
#include "app/models/notes/lecture_notes.h"
#endif
#include "app/views/detail/tabs/reading_tab_controller.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace state {
class Container;
}

class LectureNotesNotifier;

namespace glance_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(GlanceBody)
/// What the at-a-glance tab's body shows: the notes loading, failed, no notes result, or the summary.
enum class GlanceBody {
    loading,
    failed,
    empty,
    summary,
    // QML reads only keys that start upper-case.
    Loading = loading,
    Failed = failed,
    Empty = empty,
    Summary = summary
};
Q_ENUM_NS(GlanceBody)
} // namespace glance_body

using glance_body::GlanceBody;

/// The state of a lecture's at-a-glance tab: what its body shows of the lecture's notes, whether their summary may be
/// edited, and the edit itself. It listens to the notes of the run serving it.
/// The tab has no list of its own: its `tab` is the item whose first vertical scroll view goes back to the top on a
/// second tap of the tab.
class GlanceTabController : public tavoni::ReadingTabController
{
    Q_OBJECT
    QML_ELEMENT
    /// The tab is the reading tab selected.
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY isActiveChanged)
    /// A `GlanceBody`, read as int (Qt 6.4's compiled bindings fail on a property typed with the enum itself).
    Q_PROPERTY(int body READ bodyValue NOTIFY bodyChanged)
    Q_PROPERTY(QString summaryMarkdown READ summaryMarkdown NOTIFY summaryMarkdownChanged)
    /// The summary may be edited from here: the notes were stamped by the server and the lecture is not the sample.
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY canEditChanged)
    /// Drawing the tab now counts as opening the lecture: it is selected and its notes have loaded with a value.
    Q_PROPERTY(bool openedEligible READ openedEligible NOTIFY openedEligibleChanged)

public:
    explicit GlanceTabController(QObject *parent = nullptr);
    ~GlanceTabController() override;

    bool isActive() const { return m_active; }
    void setActive(bool active);

    GlanceBody body() const { return m_body; }
    int bodyValue() const { return int(m_body); }
    QString summaryMarkdown() const { return m_notes ? m_notes->summaryMarkdown : QString(); }
    bool canEdit() const;
    bool openedEligible() const { return m_active && m_body == GlanceBody::summary; }

    /// Loads the notes again (the error's retry).
    Q_INVOKABLE void retry();
    /// The edit button: opens the editor on the summary and its stamp as they are now, once editing is allowed.
    Q_INVOKABLE void edit();
    /// A second tap on the tab: back to the top.
    Q_INVOKABLE void goToTop();

Q_SIGNALS:
    void isActiveChanged();
    void bodyChanged();
    void summaryMarkdownChanged();
    void canEditChanged();
    void openedEligibleChanged();

private:
    void attach(state::Container &run) override;
    void listenLecture() override;
    void connectAll() override;
    void rebuild();

    bool m_active = false;
    state::Listener<LectureNotesNotifier> m_notesData;
    GlanceBody m_body = GlanceBody::loading;
    std::optional<LectureNotes> m_notes;
    /// What QML last heard of the summary and the edit action.
    QString m_shownSummary;
    bool m_shownCanEdit = false;
};

} // namespace tavoni
