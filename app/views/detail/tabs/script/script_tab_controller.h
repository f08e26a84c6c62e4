#pragma once

#include "app/models/notes/major.h"
#include "app/models/script_segment.h"
#include "app/views/detail/tabs/reading_tab_controller.h"
#include "app/views/detail/tabs/script/script_blocks.h"
#include "app/views/detail/tabs/script/script_tab_rows.h"
#include "app/widgets/value_list_model.h"
#include "platform/state/subscription.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

Q_MOC_INCLUDE("app/views/detail/tabs/subtopic_flash_state.h")

namespace tavoni {

namespace state {
class Container;
}

class AppLifecycleSource;
class AudioNotifier;
class CurrentPlaybackNotifier;
class FollowResumeNotifier;
class MajorsDataNotifier;
class ScriptDataNotifier;
class ScriptFollow;
class ScriptWordsNotifier;
class SectionJumpNotifier;
class SegmentTapMarks;
class SubtopicFlashState;

/// The state of a lecture's script tab: what its body shows, the rows and the marks on them, and the follow of
/// playback over its list. The tab hands in its own item (whose visibility, as an item and under its `ShownScope`,
/// decides whether it takes section jumps and shows the word being heard) and its list once the list is made.
/// Everything the tab listens to (the script, the majors, the words, the playback record, the resume signal, the
/// section jumps, the application coming back) comes from the run serving it.
class ScriptTabController : public tavoni::ReadingTabController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::SubtopicFlashState *arrivalFlash READ arrivalFlash CONSTANT)
    /// A `ScriptBody`, read as int (Qt 6.4's compiled bindings fail on a property typed with the enum itself).
    Q_PROPERTY(int body READ bodyValue NOTIFY bodyChanged)
    /// The list shows `majors` rather than `lines`; only the model of the layout shown holds rows.
    Q_PROPERTY(bool grouped READ grouped NOTIFY groupedChanged)
    /// One row per major (role `major`) while grouped.
    Q_PROPERTY(QAbstractItemModel *majors READ majorsModel CONSTANT)
    /// One row per segment (role `line`) while flat.
    Q_PROPERTY(QAbstractItemModel *lines READ linesModel CONSTANT)
    /// -1 for none.
    Q_PROPERTY(int currentSegmentId READ currentSegmentId NOTIFY playbackChanged)
    /// -1 for none, and always while the tab is hidden.
    Q_PROPERTY(int currentWordIndex READ currentWordIndex NOTIFY playbackChanged)
    Q_PROPERTY(QVariantList pressedIds READ pressedIds NOTIFY marksChanged)
    Q_PROPERTY(QVariantList flashingIds READ flashingIds NOTIFY marksChanged)

public:
    explicit ScriptTabController(QObject *parent = nullptr);
    ~ScriptTabController() override;

    SubtopicFlashState *arrivalFlash() const { return m_arrivalFlash; }

    ScriptBody body() const { return m_body; }
    int bodyValue() const { return int(m_body); }
    bool grouped() const { return m_grouped; }
    QAbstractItemModel *majorsModel() { return &m_majorRows; }
    QAbstractItemModel *linesModel() { return &m_lineRows; }
    int currentSegmentId() const { return m_shownSegment ? int(*m_shownSegment) : -1; }
    int currentWordIndex() const { return m_shownWord.value_or(-1); }
    QVariantList pressedIds() const;
    QVariantList flashingIds() const;

    /// A tap on a row: on its time (`wordIndex` -1) or on one of its words. Releases a held follow, marks the row
    /// and plays the lecture from there.
    Q_INVOKABLE void tapSegment(qint64 segmentId, int wordIndex);
    /// Copies the script of the major at `majorIndex` as Markdown and says so.
    Q_INVOKABLE void copyMajor(int majorIndex);
    /// Loads the script again (the error's retry).
    Q_INVOKABLE void retryScript();
    /// Loads the script and the majors again.
    Q_INVOKABLE void reloadAll();
    /// A second tap on the tab: back to the top.
    Q_INVOKABLE void goToTop();

Q_SIGNALS:
    void bodyChanged();
    void groupedChanged();
    void playbackChanged();
    void marksChanged();

private:
    void attach(state::Container &run) override;
    void listenLecture() override;
    void connectAll() override;
    void lectureReplaced() override;
    void tabReplaced() override;
    void rebuildData();
    void updatePlayback();
    void visibilityChanged();
    void takeSectionJump();
    void onLifecycle(int state);
    bool shown() const;

    std::vector<QMetaObject::Connection> m_tabConnections;

    SubtopicFlashState *m_arrivalFlash;
    SegmentTapMarks *m_marks;

    std::unique_ptr<ScriptFollow> m_follow;

    state::Listener<ScriptDataNotifier> m_script;
    state::Listener<MajorsDataNotifier> m_majors;
    state::Listener<ScriptWordsNotifier> m_words;
    state::Listener<CurrentPlaybackNotifier> m_playback;
    state::Listener<FollowResumeNotifier> m_resume;
    state::Listener<SectionJumpNotifier> m_jumps;
    state::Listener<AudioNotifier> m_audio;

    ScriptBody m_body = ScriptBody::loading;
    /// What the list shows: the script kept while it loads again, the majors also after a failed reload.
    std::optional<QList<ScriptSegment>> m_shownScript;
    QList<Major> m_shownMajors;
    bool m_grouped = false;
    ValueListModel<ScriptMajorBlock> m_majorRows { "major" };
    ScriptLines m_lineRows;
    std::optional<qint64> m_shownSegment;
    std::optional<int> m_shownWord;
};

} // namespace tavoni
