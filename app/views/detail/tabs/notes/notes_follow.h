#pragma once

#include "app/models/notes/note_sections.h"
#include "app/providers/navigation_state.h"
#include "app/views/detail/tabs/follow_gate.h"
#include "app/views/detail/tabs/reading_list.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavoni {

class FrameScheduler;

/// How the notes tab keeps the section being played in view and takes the jumps sent to it. The card of the playing
/// section is brought to 10 % of the list once per section while nothing holds the follow; a section jump (or a
/// return to the top) holds it until a resume signal, and a card played from lets go of it with that card as the
/// followed one, so neither release scrolls by itself. Section jumps land at once, note jumps glide there; both are
/// taken once per nonce and consumed after the frame. Steps after a frame or a glide check that the tab is still
/// there and that no later jump took over (the jump generation).
class NotesFollow : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<void(int nonce)> consumeSectionJump;
        std::function<void(int nonce)> consumeNoteJump;
        /// Tells the user something for 4 s.
        std::function<void(const QString &message)> tell;
        /// Lights a subtopic after a jump arrives at it.
        std::function<void(const QString &key)> flash;
        /// The resume baseline is taken when the follow is held.
        std::function<void()> onHold;
        /// Glides the whole-text layout (no list) back to its top; false when nothing moved.
        std::function<bool()> glideWholeToTop;
    };

    /// The list's top padding.
    static constexpr double kTopPadding = 12;

    NotesFollow(
        ReadingList &list, FrameScheduler &frames, async::Timers &timers, Hooks hooks, QObject *parent = nullptr);

    /// The item whose frames the after-frame steps wait for; they are dropped once it goes.
    void setItem(QQuickItem *item) { m_item = item; }

    /// A build of the tab with the section now being played (none while paused, in a gap or before the first).
    void update(std::optional<int> activeSection);
    /// The resume signal moved: a held follow lets go at the next build, with the section then active.
    void resumeSignalled();
    /// The user played from the card at `section`: following goes on from there without scrolling.
    void releaseHold(std::optional<int> section);

    void handleSectionJump(
        const std::optional<SectionJumpRequest> &request, const QString &lectureId, const QList<NoteSection> &sections);
    void handleNoteJump(
        const std::optional<NoteJumpRequest> &request, const QString &lectureId, const QList<NoteSection> &sections);
    /// A second tap on the notes tab.
    void goToTop();
    /// Another lecture: its jumps are new ones.
    void forgetJumps();

    FollowGate &gate() { return m_gate; }
    int generation() const { return m_generation; }

private:
    void goToLocation(const NoteLocation &location, bool sectionJump, bool instant);
    void scrollAnchorToTop(const QVariant &anchor, int generation);
    void scrollToActive(int section);
    void afterFrame(std::function<void()> step);

    ReadingList &m_list;
    FrameScheduler &m_frames;
    Hooks m_hooks;
    FollowGate m_gate;
    QPointer<QQuickItem> m_item;

    std::optional<int> m_lastFollowed;
    bool m_releasePending = false;
    int m_generation = 0;
    std::optional<int> m_lastNoteNonce;
    std::optional<int> m_lastSectionNonce;
};

} // namespace tavoni
