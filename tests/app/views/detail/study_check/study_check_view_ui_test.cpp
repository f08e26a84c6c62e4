/*
 * Checks ticking, unfolding, saving and refreshing of the self-check questions in the summary
 * view, plus the removal of a heading from plain text. The view runs in a window over a study
 * service that writes its calls into a journal; tests compare those entries with the ticks
 * StudyCheckSync shows. A test steers the run by holding a call back in the journal, by setting
 * the save's answer or by switching the account in the boundary.
 */
#include "app/core/account_boundary.h"
#include "app/services/study/study_services.h"
#include "app/views/detail/study_check/study_check_model.h"
#include "app/views/detail/study_check/study_check_sync.h"
#include "platform/state/service.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// A lead paragraph, a headed list and five questions, which the tests address as rows 0 to 4.
const QString summary
    = QStringList({
                      QStringLiteral(u"세포 분열의 큰 흐름을 먼저 잡아 두자."),
                      QString(),
                      QStringLiteral(u"## 🧬 세포 분열"),
                      QStringLiteral(u"- 간기: 복제 준비"),
                      QStringLiteral(u"- 분열기: 염색체가 나뉜다"),
                      QString(),
                      QStringLiteral(u"### 📝 자가 점검 (Q/A)"),
                      QStringLiteral(u"- **Q.** 가장 긴 단계는? → **A.** 간기"),
                      QStringLiteral(u"- **Q.** DNA 복제 시기는? → **A.** S기"),
                      QStringLiteral(u"- **Q.** 염색체가 적도면에 모이는 때는? → **A.** 중기"),
                      QStringLiteral(u"- **Q.** 세포질이 나뉘는 과정은? → **A.** 세포질 분열"),
                      QStringLiteral(u"- **Q.** 체세포 분열 뒤 염색체 수는? → **A.** 그대로 유지된다"),
                  })
          .join(u'\n');

// Made before the window's container, so the run's study services outlive it.
struct Neighbours
{
    Neighbours()
    {
        boundary.setAccountId(QStringLiteral("u1"));
        setAccountBoundary(&boundary);
    }
    // Base classes are destroyed in reverse order, so the window is already gone here, while the
    // boundary member still exists. Clearing the registered pointer now keeps it from outliving
    // that member.
    ~Neighbours() { setAccountBoundary(nullptr); }

    ManualAccountBoundary boundary;
    test::NeighbourJournal journal;
    // Declared after the journal it is given, so it is built later and destroyed earlier.
    test::RecordingStudy study { journal };
};

state::Overrides viewOverrides(Neighbours &n)
{
    // with returns a reference to the temporary, so its content is moved into the result before
    // the temporary dies at the end of the statement. The lambda holds n by reference, so n must
    // outlive the container that uses these overrides.
    return std::move(state::Overrides().with(
        studyServicesProvider, [&n](state::Ref &) { return state::Service<StudyServices>::borrowing(&n.study); }));
}

// The at-a-glance view over recording study services and no local database: the copy is empty once opened.
class StudyCheckViewUiTest : public Neighbours, public test::WidgetWindow
{
protected:
    // Neighbours is the first base and thus complete when *this is passed on. With the bases
    // swapped, the overrides would refer to members not yet built.
    StudyCheckViewUiTest()
        : test::WidgetWindow(viewOverrides(*this))
    {
    }

    QQuickItem *open(const QString &lectureId, bool canEdit = true)
    {
        // The root's viewVisible lets a test hide and show the view without loading it again. The
        // Flickable takes its content height from the view, which may be taller than the window.
        return load(QStringLiteral(R"(
            property bool viewVisible: true
            Flickable {
                anchors.fill: parent
                contentHeight: view.height
                StudyCheckView {
                    id: view
                    objectName: "view"
                    width: parent.width
                    visible: viewVisible
                    markdown: %1
                    lectureId: "%2"
                    canEdit: %3
                }
            })")
                        .arg(quoted(summary), lectureId, canEdit ? QStringLiteral("true") : QStringLiteral("false"))
                        .toUtf8(),
            QSize(1280, 800));
    }
    // Makes a QML string literal of the text. Backslashes are doubled first; done later, that step
    // would also double the ones added for quotes and line breaks and so undo their meaning.
    static QString quoted(QString text)
    {
        return u'"'
            + text.replace(u'\\', QStringLiteral("\\\\"))
                  .replace(u'"', QStringLiteral("\\\""))
                  .replace(u'\n', QStringLiteral("\\n"))
            + u'"';
    }
    StudyCheckSync *sync() const { return qobject_cast<StudyCheckSync *>(findObject("studyCheckSync")); }
    QQuickItem *rowItem(int i) const { return find(QByteArray("studyCheckRow" + QByteArray::number(i)).constData()); }
    void tapBox(int i) { click(findIn(rowItem(i), "studyCheckBox")); }
    void tapQuestion(int i) { click(findIn(rowItem(i), "studyCheckQuestion")); }
    // Keeps the entries that contain the given text, in call order; the journal itself stays
    // unchanged.
    QStringList journalOf(const QString &operation) const { return journal.entries.filter(operation); }
};

TEST_F(StudyCheckViewUiTest, ShowsTheLeadTheGlanceCardWithoutItsHeadingAndTheQuestionsTickedAndOpen)
{
    ASSERT_TRUE(open(QStringLiteral("L1")));
    // Taps made before the local copy is open are held back and saved together, so the test lets
    // the opening get as far as the refresh before it taps.
    ASSERT_TRUE(
        test::spinUntil([&] { return journalOf(QStringLiteral("Study.refreshStudyCheckFromServer")).size() == 1; }));

    EXPECT_TRUE(find("studyCheckLead")->isVisible());
    EXPECT_TRUE(find("editStudyCheck")->isVisible());
    const QString glanceText = find("studyCheckText")->property("text").toString();
    EXPECT_FALSE(glanceText.contains(QStringLiteral("세포 분열\n")))
        << "the first heading gives way to the card's title";
    EXPECT_TRUE(glanceText.startsWith(QStringLiteral("- 간기")));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(rowItem(i)) << i;

    // Row 1 is ticked through its box and row 3 unfolded through its question, so the checks below
    // can tell the two actions apart.
    tapBox(1);
    tapQuestion(3);
    EXPECT_EQ(sync()->checked(), QList<int> { 1 });
    EXPECT_EQ(
        findIn(rowItem(1), "studyCheckQuestionText")->property("decoration").toString(), QStringLiteral("lineThrough"));
    EXPECT_TRUE(findIn(rowItem(3), "studyCheckAnswer")->isVisible());
    EXPECT_FALSE(findIn(rowItem(1), "studyCheckAnswer")->isVisible()) << "ticking does not unfold";
    // "1=1" is question 1 with its tick set, saved under account u1. Unfolding question 3 adds no
    // save.
    EXPECT_EQ(journalOf(QStringLiteral("Study.saveStudyCheck")), QStringList { "Study.saveStudyCheck(L1,1=1,u1)" });
    saveScreenshot("study-check-view");
}

TEST_F(StudyCheckViewUiTest, TapsBeforeTheCopyOpensAreSavedTogetherUnderTheFirstTapsUser)
{
    // The restore call gets no answer until releaseHanging, so the copy stays closed and the taps
    // below can only pile up.
    journal.hanging.insert(QStringLiteral("Study.restoreStudyCheckFromQueue"));
    ASSERT_TRUE(open(QStringLiteral("L1")));
    tapBox(0);
    tapBox(2);
    // The first taps on 0 and 2 come under u1, the tap on 4 and the second one on 2 under u2.
    // Question 2 is thereby unticked again, and the screen shows 0 and 4.
    boundary.setAccountId(QStringLiteral("u2"));
    tapBox(4);
    tapBox(2);
    EXPECT_TRUE(journalOf(QStringLiteral("Study.saveStudyCheck")).isEmpty());
    EXPECT_EQ(sync()->checked(), (QList<int> { 0, 4 }));

    journal.releaseHanging();
    ASSERT_TRUE(test::spinUntil([&] { return !journalOf(QStringLiteral("Study.saveStudyCheck")).isEmpty(); }));
    // One save carries the last state of each tapped question. Question 2 is sent as 0 although it
    // ended where it began, and u1 stands for all of them because the first tap was made under it.
    EXPECT_EQ(
        journalOf(QStringLiteral("Study.saveStudyCheck")), QStringList { "Study.saveStudyCheck(L1,0=1 2=0 4=1,u1)" });
}

TEST_F(StudyCheckViewUiTest, AFailedSaveTakesTheTickBackAndTheSampleLectureTouchesNothing)
{
    // The service will answer the save with false. The tick shows at the tap and must go again
    // once that answer is in.
    study.saveAnswer = false;
    ASSERT_TRUE(open(QStringLiteral("L1")));
    ASSERT_TRUE(
        test::spinUntil([&] { return journalOf(QStringLiteral("Study.refreshStudyCheckFromServer")).size() == 1; }));
    tapBox(0);
    EXPECT_TRUE(test::spinUntil([&] { return sync()->checked().isEmpty(); })) << "redrawn from the copy";
    // The failed save is not tried again by itself.
    EXPECT_EQ(journalOf(QStringLiteral("Study.saveStudyCheck")).size(), 1);

    // Emptied so that the last check covers only what the sample lecture's view calls.
    journal.entries.clear();
    ASSERT_TRUE(open(QStringLiteral("sample_lecture"), false));
    tapBox(0);
    // Gives a call that was merely posted the chance to run; without this the journal could be
    // empty just because it was read too soon.
    test::drainEvents();
    EXPECT_EQ(sync()->checked(), QList<int> { 0 }) << "the tick shows";
    EXPECT_FALSE(find("editStudyCheck")->isVisible());
    EXPECT_TRUE(journal.entries.isEmpty()) << journal.entries.join(u'\n').toStdString();
}

TEST_F(StudyCheckViewUiTest, ShownAgainAfterBeingHiddenRefreshesOnceAndTheFirstShowingDoesNot)
{
    ASSERT_TRUE(open(QStringLiteral("L1")));
    ASSERT_TRUE(
        test::spinUntil([&] { return journalOf(QStringLiteral("Study.refreshStudyCheckFromServer")).size() == 1; }));
    // Hides the view through the root's property, so the same view and its state live on. Hiding
    // alone must not add a refresh.
    root->setProperty("viewVisible", false);
    test::drainEvents();
    EXPECT_EQ(journalOf(QStringLiteral("Study.refreshStudyCheckFromServer")).size(), 1);
    root->setProperty("viewVisible", true);
    test::drainEvents();
    // Two equal entries: one from opening the lecture, one from showing the view again. A first
    // showing that refreshed too would have made the wait above see more than one.
    EXPECT_EQ(journalOf(QStringLiteral("Study.refreshStudyCheckFromServer")),
        QStringList(2, QStringLiteral("Study.refreshStudyCheckFromServer(L1,keep,wake)")));
}

TEST(StudyCheckModelTest, TheGlanceBodyLosesOnlyItsFirstHeadingLine)
{
    // The first case drops "## 요약" and keeps "## 둘째". In the second an indented heading in the
    // middle counts as well, and the final line break goes with it. The third has no heading and
    // comes back unchanged, final line break included.
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral(u"## 요약\n- 하나\n## 둘째\n- 둘"), QStringLiteral(u"- 하나\n## 둘째\n- 둘") },
        { QStringLiteral(u"내용\n  # 들여쓴 제목\n끝\n"), QStringLiteral(u"내용\n끝") },
        { QStringLiteral(u"제목 없는 글\n"), QStringLiteral(u"제목 없는 글\n") },
    };
    for (const auto &[body, expected] : cases)
        EXPECT_EQ(StudyCheckModel::withoutFirstHeading(body), expected) << body.toStdString();
}

} // namespace
} // namespace tavoni
