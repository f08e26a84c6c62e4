#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/lecture_notes.h"
#include "app/models/notes/major.h"
#include "app/models/notes/note_sections.h"
#include "app/views/detail/tabs/notes/note_card.h"
#include "app/views/detail/tabs/reading_tab_controller.h"
#include "app/widgets/value_list_model.h"
#include "platform/state/subscription.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

Q_MOC_INCLUDE("app/views/detail/tabs/subtopic_flash_state.h")

namespace tavoni {

namespace state {
class Container;
}

class BoxesDataNotifier;
class CurrentPlaybackNotifier;
class FollowResumeNotifier;
class LectureNotesNotifier;
class MajorsDataNotifier;
class NoteJumpNotifier;
class NotesFollow;
class ScriptDataNotifier;
class SectionJumpNotifier;
class SegmentTapMarks;
class SubtopicFlashState;

namespace notes_tab_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(NotesTabBody)
/// What the notes tab's body shows: the notes loading, failed, no notes result, notes without detailed notes, the
/// whole text, or one card per section.
enum class NotesTabBody {
    loading,
    failed,
    empty,
    blank,
    whole,
    cards,
    // QML reads only keys that start upper-case.
    Loading = loading,
    Failed = failed,
    Empty = empty,
    Blank = blank,
    Whole = whole,
    Cards = cards
};
Q_ENUM_NS(NotesTabBody)
} // namespace notes_tab_body

using notes_tab_body::NotesTabBody;

/// The state of a lecture's notes tab: what its body shows (the cards of its sections, or the whole text), the
/// follow of the section being played, the jumps sent to it, and what a tap on a card does. It listens to the notes,
/// the script, the majors, the boxes, the playing segment, the resume signal and both jump kinds of the run serving
/// it; the tab hands in its own item and its list once the list is made.
class NotesTabController : public tavoni::ReadingTabController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::SubtopicFlashState *flash READ flash CONSTANT)
    /// A `NotesTabBody`; QML reads it as int, since Qt 6.4's compiled bindings fail on a property typed with the
    /// enum itself.
    Q_PROPERTY(int body READ bodyValue NOTIFY bodyChanged)
    /// The notes as they stand, for the whole layout.
    Q_PROPERTY(QString markdown READ markdown NOTIFY markdownChanged)
    /// One row per section, its `noteCard` under the role `note`.
    Q_PROPERTY(QAbstractItemModel *cards READ cardsModel CONSTANT)
    /// The notes have loaded with a value: the lecture counts as opened once it is drawn.
    Q_PROPERTY(bool notesShown READ notesShown NOTIFY notesShownChanged)
    /// The notes may be edited from here.
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY canEditChanged)
    Q_PROPERTY(QVariantList pressedCards READ pressedCards NOTIFY pressedChanged)
    /// The card that pulses after a play, -1 for none; `pulseRun` changes at each play so the pulse starts over.
    Q_PROPERTY(int pulseCard READ pulseCard NOTIFY pulseChanged)
    Q_PROPERTY(int pulseRun READ pulseRun NOTIFY pulseChanged)

public:
    explicit NotesTabController(QObject *parent = nullptr);
    ~NotesTabController() override;

    SubtopicFlashState *flash() const { return m_flash; }

    NotesTabBody body() const { return m_body; }
    int bodyValue() const { return int(m_body); }
    QString markdown() const { return m_notes ? m_notes->detailedMarkdown : QString(); }
    QAbstractItemModel *cardsModel() { return &m_cards; }
    const QList<NoteCard> &cards() const { return m_cards.rows(); }
    bool notesShown() const { return m_notes.has_value(); }
    bool canEdit() const;
    QVariantList pressedCards() const;
    int pulseCard() const { return m_pulseCard.value_or(-1); }
    int pulseRun() const { return m_pulseRun; }

    /// A tap on the card at `card` (one that can play): plays from its section.
    Q_INVOKABLE void playCard(int card);
    /// A tap on the text of subtopic `subtopic` of the card at `card`: plays from the subtopic.
    Q_INVOKABLE void playSubtopic(int card, int subtopic);
    /// A tap on a subtopic's heading: pauses and shows the script there.
    Q_INVOKABLE void openScript(int card, int subtopic);
    Q_INVOKABLE void editCard(int card);
    Q_INVOKABLE void copyCard(int card);
    /// Loads the notes again (the error's retry).
    Q_INVOKABLE void retryNotes();
    /// Loads the majors and boxes again (the drop banner's retry).
    Q_INVOKABLE void reloadSections();
    /// A second tap on the tab: back to the top.
    Q_INVOKABLE void goToTop();

Q_SIGNALS:
    void bodyChanged();
    void markdownChanged();
    void notesShownChanged();
    void canEditChanged();
    void pressedChanged();
    void pulseChanged();

private:
    /// What QML last heard of the properties that follow the notes and the lecture.
    struct Published
    {
        QString markdown;
        bool notesShown = false;
        bool canEdit = false;
    };

    void attach(state::Container &run) override;
    void listenLecture() override;
    void connectAll() override;
    void lectureReplaced() override;
    void tabReplaced() override;
    void takeJumps();
    void followPlaying();
    void rebuild();
    /// Tells QML of each property that changed since it last heard.
    void publish();
    std::optional<NoteSection> sectionAt(int card) const;

    SubtopicFlashState *m_flash;
    SegmentTapMarks *m_presses;
    std::unique_ptr<NotesFollow> m_follow;

    state::Listener<LectureNotesNotifier> m_notesData;
    state::Listener<ScriptDataNotifier> m_script;
    state::Listener<MajorsDataNotifier> m_majors;
    state::Listener<BoxesDataNotifier> m_boxes;
    state::Listener<CurrentPlaybackNotifier> m_playback;
    state::Listener<FollowResumeNotifier> m_resume;
    state::Listener<SectionJumpNotifier> m_sectionJumps;
    state::Listener<NoteJumpNotifier> m_noteJumps;

    NotesTabBody m_body = NotesTabBody::loading;
    Published m_published;
    std::optional<LectureNotes> m_notes;
    QList<NoteSection> m_sections;
    QList<Major> m_shownMajors;
    QList<CoreBox> m_shownBoxes;
    ValueListModel<NoteCard> m_cards { "note" };
    std::optional<qint64> m_playingSegment;
    bool m_following = false;
    std::optional<int> m_pulseCard;
    int m_pulseRun = 0;
};

} // namespace tavoni
