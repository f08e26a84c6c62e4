#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/lecture_notes.h"
#include "app/models/notes/note_sections.h"
#include "app/views/detail/tabs/glance/key_points_model.h"
#include "app/views/detail/tabs/reading_tab_controller.h"
#include "app/widgets/value_list_model.h"
#include "platform/state/subscription.h"

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

Q_MOC_INCLUDE("app/views/detail/tabs/subtopic_flash_state.h")

namespace tavoni {

namespace state {
class Container;
}

class BoxesDataNotifier;
class LectureCompletedNotifier;
class LectureNotesNotifier;
class MajorsDataNotifier;
class ScriptDataNotifier;
class SectionJumpNotifier;
class SubtopicFlashState;

namespace key_points_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(KeyPointsBody)
/// What the key points tab's body shows: the loads running or failed, a lecture without notes, notes without key
/// points, or the cards.
enum class KeyPointsBody {
    loading,
    failed,
    noNotes,
    empty,
    cards,
    // QML reads only keys that start upper-case.
    Loading = loading,
    Failed = failed,
    NoNotes = noNotes,
    Empty = empty,
    Cards = cards
};
Q_ENUM_NS(KeyPointsBody)
} // namespace key_points_body

using key_points_body::KeyPointsBody;

/// The state of a lecture's key points tab: its phase and cards, the section jumps sent to it, and what a tap on a
/// card or a point does. It listens to the notes, the majors, the boxes, the script, the lecture's completion and the
/// section jumps of the run serving it; the tab hands in its own item and its list once the list is made.
class KeyPointsController : public tavoni::ReadingTabController
{
    Q_OBJECT
    QML_ELEMENT
    /// The tab is the reading tab selected: drawing it counts as opening the lecture.
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY isActiveChanged)
    Q_PROPERTY(tavoni::SubtopicFlashState *flash READ flash CONSTANT)
    /// A `KeyPointsBody`, read as int (Qt 6.4's compiled bindings fail on a property typed with the enum itself).
    Q_PROPERTY(int body READ bodyValue NOTIFY bodyChanged)
    /// One row per major with a key-point box, its `keyPointsCard` under the role `keyPoints`.
    Q_PROPERTY(QAbstractItemModel *cards READ cardsModel CONSTANT)
    /// Drawing the tab now counts as opening the lecture: active, settled, and the lecture has notes.
    Q_PROPERTY(bool openedEligible READ openedEligible NOTIFY openedEligibleChanged)

public:
    explicit KeyPointsController(QObject *parent = nullptr);
    ~KeyPointsController() override;

    bool isActive() const { return m_active; }
    void setActive(bool active);
    SubtopicFlashState *flash() const { return m_flash; }

    KeyPointsBody body() const;
    int bodyValue() const { return int(body()); }
    QAbstractItemModel *cardsModel() { return &m_cards; }
    const QList<KeyPointsCard> &cards() const { return m_cards.rows(); }
    bool openedEligible() const;
    KeyPointsPhase phase() const { return m_phase; }

    /// A tap on the title of the card at `card`: plays from the card's start.
    Q_INVOKABLE void playCard(int card);
    /// A tap on the body of point `point` of the card at `card`: lights it and plays from its subtopic, or from the
    /// card's start when its subtopic has no start.
    Q_INVOKABLE void playPoint(int card, int point);
    /// A tap on a point's label: the notes at its subtopic, or, for a point without one, play from the card.
    Q_INVOKABLE void tapPointLabel(int card, int point);
    /// Pauses and shows the notes at the subtopic of point `point`, or at the whole major for -1.
    Q_INVOKABLE void goToNotes(int card, int point);
    Q_INVOKABLE void editCard(int card);
    Q_INVOKABLE void copyCard(int card);
    /// Loads the notes, majors and boxes again (the error's retry).
    Q_INVOKABLE void retry();
    /// Loads the majors and boxes again (the drop banner's retry).
    Q_INVOKABLE void reloadSections();
    /// A second tap on the tab: back to the top.
    Q_INVOKABLE void goToTop();

Q_SIGNALS:
    void isActiveChanged();
    void bodyChanged();
    void openedEligibleChanged();

private:
    void attach(state::Container &run) override;
    void listenLecture() override;
    void connectAll() override;
    void lectureReplaced() override;
    void rebuild();
    void takeJump();
    void afterFrame(std::function<void()> step);
    const KeyPointsCard *cardAt(int card) const;
    QString lectureTitle() const;

    bool m_active = false;
    SubtopicFlashState *m_flash;

    state::Listener<LectureNotesNotifier> m_notesData;
    state::Listener<MajorsDataNotifier> m_majors;
    state::Listener<BoxesDataNotifier> m_boxes;
    state::Listener<ScriptDataNotifier> m_script;
    state::Listener<LectureCompletedNotifier> m_completed;
    state::Listener<SectionJumpNotifier> m_sectionJumps;

    KeyPointsPhase m_phase = KeyPointsPhase::loading;
    std::optional<LectureNotes> m_notes;
    QList<NoteSection> m_sections;
    QList<CoreBox> m_boxList;
    ValueListModel<KeyPointsCard> m_cards { "keyPoints" };
    std::optional<int> m_lastJumpNonce;
};

} // namespace tavoni
