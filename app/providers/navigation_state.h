#pragma once

#include "platform/state/provider.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// The reading tabs of the detail screen, in the order of its tab bars.
enum class ReadTab { glance, keyPoints, notes, script };
/// The tabs of the study side.
enum class StudySubTab { chat, quiz };
/// The quiz pane shows the list of quizzes or one being solved.
enum class QuizViewState { list, solving };
/// The tab a section jump is addressed to.
enum class SectionJumpTab { keyPoints, notes, script };

/// The fields a change sets; the rest keep their value.
struct LectureViewChange
{
    std::optional<ReadTab> readTab;
    std::optional<StudySubTab> studySub;
    std::optional<bool> onStudy;
    std::optional<QuizViewState> quizState;
    std::optional<bool> tocOpen;
};

/// How one lecture's detail screen was left. The table of contents only covers a reading tab other than the glance,
/// so leaving for the glance or the study side closes it, and it stays closed on the way back.
struct LectureViewState
{
    ReadTab readTab = ReadTab::glance;
    StudySubTab studySub = StudySubTab::chat;
    bool onStudy = false;
    QuizViewState quizState = QuizViewState::list;
    bool tocOpen = false;

    LectureViewState with(const LectureViewChange &change) const;
};

/// The view state of every lecture opened in this run.
struct NavigationState
{
    QHash<QString, LectureViewState> views;

    /// The lecture's entry, or the default view for a lecture not opened yet.
    LectureViewState forLecture(const QString &lectureId) const { return views.value(lectureId); }
};

/// The shared view state of the detail screens: tab bars, pill bars, the table of contents, quiz screens and the
/// tour all change it. Every call publishes, even one that changes nothing.
class NavigationNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")

public:
    using QObject::QObject;

    const NavigationState &state() const { return m_state; }

    /// Opens the table of contents over the reading side (on the glance it only leaves the study side).
    void openToc(const QString &lectureId) { update(lectureId, { .onStudy = false, .tocOpen = true }); }
    void closeToc(const QString &lectureId) { update(lectureId, { .tocOpen = false }); }
    void selectRead(const QString &lectureId, ReadTab tab) { update(lectureId, { .readTab = tab, .onStudy = false }); }
    /// Choosing the chat is the user opening it, so its field wants the focus too.
    void selectStudy(const QString &lectureId, StudySubTab sub)
    {
        update(lectureId, { .studySub = sub, .onStudy = true });
        if (sub == StudySubTab::chat)
            requestChatFocus(lectureId);
    }
    /// Changes the study tab without changing the side shown.
    void setStudySubOnly(const QString &lectureId, StudySubTab sub) { update(lectureId, { .studySub = sub }); }
    void setQuizState(const QString &lectureId, QuizViewState quizState)
    {
        update(lectureId, { .quizState = quizState });
    }

    /// The user opened the lecture's chat (its tab or pill, a conversation or a new chat of its drawer, a link to
    /// one): the field of the lecture's chat pane that shows first takes the focus. The request stands until a
    /// shown pane takes it, since the pane may be made or faded in only after the choice; a newer one replaces it.
    void requestChatFocus(const QString &lectureId);
    /// Takes the standing request when it is for `lectureId`; whether there was one.
    bool takeChatFocus(const QString &lectureId);

Q_SIGNALS:
    void stateChanged();
    void chatFocusRequested();

private:
    void update(const QString &lectureId, const LectureViewChange &change);

    NavigationState m_state;
    std::optional<QString> m_chatFocus;
};

/// A request to show a section in one reading tab.
struct SectionJumpRequest
{
    /// Set when another reading tab sends it; the receiver then also accepts a subtopic by its start time.
    bool fromOtherTab = false;
    QString lectureId;
    /// Start of the target major section, in seconds.
    double majorStart = 0;
    /// Unique for the life of the notifier that made it.
    int nonce = 0;
    /// The target time inside the section, in seconds.
    double seconds = 0;
    std::optional<int> segmentId;
    std::optional<int> subId;
    SectionJumpTab tab = SectionJumpTab::notes;
};

/// At most one pending section jump. Its counter only grows, so a consumer that remembers the last nonce it handled
/// tells a new request from a rebuild showing the old one.
class SectionJumpNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")

public:
    using QObject::QObject;

    const std::optional<SectionJumpRequest> &state() const { return m_state; }

    /// Publishes a request with the next nonce, replacing a pending one.
    void request(const QString &lectureId, SectionJumpTab tab, double majorStart, double seconds,
        std::optional<int> segmentId, std::optional<int> subId, bool fromOtherTab = false);
    /// Drops the pending request when it is the one numbered `nonce`.
    void consume(int nonce);
    /// Drops the pending request when it belongs to the lecture.
    void discardForLecture(const QString &lectureId);

Q_SIGNALS:
    void stateChanged();

private:
    void publish(std::optional<SectionJumpRequest> state);

    std::optional<SectionJumpRequest> m_state;
    int m_counter = 0;
};

/// A request to show the place in a lecture's notes under the given titles.
struct NoteJumpRequest
{
    QString lectureId;
    std::optional<QString> subtopicTitle;
    std::optional<QString> majorTitle;
    int nonce = 0;
};

/// At most one pending note jump, numbered as section jumps are.
class NoteJumpNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")

public:
    using QObject::QObject;

    const std::optional<NoteJumpRequest> &state() const { return m_state; }

    /// Publishes a request with the next nonce; with neither title there is nowhere to go and nothing happens.
    void jumpTo(const QString &lectureId, std::optional<QString> majorTitle, std::optional<QString> subtopicTitle);
    void consume(int nonce);
    void discardForLecture(const QString &lectureId);

Q_SIGNALS:
    void stateChanged();

private:
    void publish(std::optional<NoteJumpRequest> state);

    std::optional<NoteJumpRequest> m_state;
    int m_counter = 0;
};

/// Kept for the run; made anew (empty) at sign-out.
extern const state::Provider<NavigationNotifier> navigationProvider;
/// Made anew at every account boundary, which also starts its numbering again.
extern const state::Provider<SectionJumpNotifier> sectionJumpProvider;
/// Kept for the run.
extern const state::Provider<NoteJumpNotifier> noteJumpProvider;

} // namespace tavoni
