/*
 * Tests the functions that decide what a lecture detail screen shows: the arguments read from a
 * route, the first phone pill, whether the back key is held, the room kept free for a floating
 * tour card, the folder label in the header and the page a route settles on. Most tests walk a
 * table of cases and stream a name or an enum number, so a mismatch points at its row. The last
 * test is different: DetailRouteState remembers what it was given, so the order of its take calls
 * is part of what is checked.
 */
#include "app/views/detail/entry/lecture_detail_logic.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(LectureDetailLogicTest, TheRouteActsOnItsChatNotesTitlesAndTourAndIgnoresThePage)
{
    // An unset optional means the route gave nothing usable. A chat key with no value is not the
    // same as a missing key: it yields an empty string and still selects the chat pill, while a
    // missing key leaves the notes pill.
    struct Case
    {
        const char *name;
        QVariantMap query;
        std::optional<QString> chat;
        // Two blank titles give no jump at all, but a subtopic alone gives one whose section stays
        // unset.
        std::optional<RouteNoteJump> jump;
        // The whole text must be a number: "12" gives 12, while "12쪽" gives nothing instead of its
        // leading digits. Neither moves the pill.
        std::optional<int> page;
        PhonePill pill;
    };
    const Case cases[] = {
        { "nothing", {}, std::nullopt, std::nullopt, std::nullopt, PhonePill::notes },
        { "chat present but empty", { { "chat", "" } }, QString(), std::nullopt, std::nullopt, PhonePill::chat },
        { "a chat", { { "chat", "c7" } }, QStringLiteral("c7"), std::nullopt, std::nullopt, PhonePill::chat },
        { "both titles empty", { { "section", "" }, { "subtopic", "" } }, std::nullopt, std::nullopt, std::nullopt,
            PhonePill::notes },
        { "subtopic alone", { { "subtopic", "간기" } }, std::nullopt,
            RouteNoteJump { std::nullopt, QStringLiteral("간기") }, std::nullopt, PhonePill::notes },
        { "both titles", { { "section", "세포 주기" }, { "subtopic", "간기" } }, std::nullopt,
            RouteNoteJump { QStringLiteral("세포 주기"), QStringLiteral("간기") }, std::nullopt, PhonePill::notes },
        { "a page", { { "page", "12" } }, std::nullopt, std::nullopt, 12, PhonePill::notes },
        { "a page that is no number", { { "page", "12쪽" } }, std::nullopt, std::nullopt, std::nullopt,
            PhonePill::notes },
    };
    // A default view would start on the glance pill. Setting the notes tab makes notes the known
    // fallback, so a chat pill can come from the route alone.
    LectureViewState notes;
    notes.readTab = ReadTab::notes;
    for (const Case &c : cases) {
        const DetailRouteArgs args = detailRouteArgsOf({ { "lectureId", "L1" } }, c.query, QVariant());
        EXPECT_EQ(args.lectureId, QStringLiteral("L1")) << c.name;
        EXPECT_EQ(args.chat, c.chat) << c.name;
        EXPECT_EQ(routeNoteJumpOf(args), c.jump) << c.name;
        EXPECT_EQ(args.page, c.page) << c.name;
        EXPECT_EQ(initialPhonePill(args, notes), c.pill) << c.name;
        EXPECT_FALSE(args.tourRequest) << c.name;
    }

    // Comparing the optional with a plain request also fails when the optional is unset, so the
    // check covers both presence and content.
    const IntroTourRequest tour { { IntroTourExit::record }, 0 };
    EXPECT_EQ(detailRouteArgsOf({}, {}, QVariant::fromValue(tour)).tourRequest, tour);
    EXPECT_FALSE(detailRouteArgsOf({}, {}, QVariant(QStringLiteral("tour"))).tourRequest) << "only a tour request";
}

TEST(LectureDetailLogicTest, TheStartPageIsTheLecturesLastPage)
{
    // Fields a row leaves out keep their defaults. The third row still has the script tab set but
    // expects chat, because onStudy decides which of the two tabs counts.
    const struct
    {
        LectureViewState view;
        PhonePill pill;
    } cases[] = {
        { {}, PhonePill::glance },
        { { .readTab = ReadTab::script }, PhonePill::script },
        { { .readTab = ReadTab::script, .onStudy = true }, PhonePill::chat },
        { { .studySub = StudySubTab::quiz, .onStudy = true }, PhonePill::quiz },
    };
    for (const auto &c : cases)
        EXPECT_EQ(initialPhonePill({}, c.view), c.pill) << int(c.pill);
}

TEST(LectureDetailLogicTest, TheBackKeyWaitsOnlyWhileAQuizIsSolvedWhereTheStudySideShows)
{
    // Quiz tab, study side and solving state are all set here. The three copies below each change
    // one of them, so a different answer can be traced to that field.
    const LectureViewState solvingOnStudy {
        .studySub = StudySubTab::quiz, .onStudy = true, .quizState = QuizViewState::solving
    };
    LectureViewState solvingOnReading = solvingOnStudy;
    solvingOnReading.onStudy = false;
    LectureViewState listOnStudy = solvingOnStudy;
    listOnStudy.quizState = QuizViewState::list;
    LectureViewState chatOnStudy = solvingOnStudy;
    chatOnStudy.studySub = StudySubTab::chat;
    // The shape decides whether onStudy matters. On a phone the reading side releases the key, in
    // the wide open shape the same view still blocks it, and the collapsed shape does not block
    // even with the full solving view.
    const struct
    {
        const char *name;
        DetailShape shape;
        LectureViewState view;
        bool blocked;
    } cases[] = {
        { "phone, study, solving", DetailShape::phone, solvingOnStudy, true },
        { "phone, reading side", DetailShape::phone, solvingOnReading, false },
        { "phone, quiz list", DetailShape::phone, listOnStudy, false },
        { "phone, chat", DetailShape::phone, chatOnStudy, false },
        { "wide open, reading side", DetailShape::wideOpen, solvingOnReading, true },
        { "wide collapsed", DetailShape::wideCollapsed, solvingOnStudy, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(backKeyBlocked(c.shape, c.view), c.blocked) << c.name;
}

TEST(LectureDetailLogicTest, AFloatingTourCardKeepsThePlayersRoomItsHeightAndEightFree)
{
    // The distance from the bottom depends on the player phase. Loading and failed share a value,
    // so a load that fails does not shift the card.
    const struct
    {
        PlayerPhase phase;
        double bottom;
    } bottoms[] = {
        { PlayerPhase::none, 20 },
        { PlayerPhase::loading, 68 },
        { PlayerPhase::failed, 68 },
        { PlayerPhase::ready, 80 },
    };
    for (const auto &c : bottoms) {
        EXPECT_EQ(floatingTourBottom(c.phase), c.bottom) << int(c.phase);
        // The reserve is the bottom distance, the card height and a gap of 8. With a ready player
        // that is 80 + 150 + 8 = 238, with no player 20 + 150 + 8 = 178.
        EXPECT_EQ(tourReserveOf(true, 150, c.phase), c.bottom + 150 + 8) << int(c.phase);
    }
    // Without a special case for height 0 the sum would reserve 88 for a card that has no size
    // yet.
    EXPECT_EQ(tourReserveOf(true, 0, PlayerPhase::ready), 0) << "not measured yet";
    EXPECT_EQ(tourReserveOf(false, 150, PlayerPhase::ready), 0) << "a docked panel takes its own room";

    // Floating needs a wide shape, the flag and the bottom placement together. Each of the three
    // negative checks takes away one of them.
    EXPECT_TRUE(tourCardFloats(DetailShape::wideOpen, true, IntroTourPlacement::bottom));
    EXPECT_TRUE(tourCardFloats(DetailShape::wideCollapsed, true, IntroTourPlacement::bottom));
    EXPECT_FALSE(tourCardFloats(DetailShape::phone, true, IntroTourPlacement::bottom));
    EXPECT_FALSE(tourCardFloats(DetailShape::wideOpen, false, IntroTourPlacement::bottom));
    EXPECT_FALSE(tourCardFloats(DetailShape::wideOpen, true, IntroTourPlacement::side));
}

Folder folderNamed(const char *id, const char *name, bool isDefault = false)
{
    // The names are Korean literals, so their bytes are decoded as UTF-8.
    Folder folder;
    folder.id = QString::fromUtf8(id);
    folder.name = QString::fromUtf8(name);
    folder.isDefault = isDefault;
    return folder;
}

TEST(LectureDetailLogicTest, TheHeaderNamesTheLecturesFolderElseTheDefaultFolderElseTheLibrary)
{
    // The default folder comes first in the list, so getting the other name shows that the id
    // match wins over both position and default.
    const QList<Folder> folders { folderNamed("f1", "강의함", true), folderNamed("f2", "생물학") };
    EXPECT_EQ(detailFolderLabel(QStringLiteral("f2"), folders), QStringLiteral("생물학"));
    EXPECT_EQ(detailFolderLabel(std::nullopt, { folderNamed("f1", "내 강의", true) }), QStringLiteral("내 강의"));
    // An id that matches no folder, in a list without a default, ends at the fixed library name,
    // as does an empty list.
    EXPECT_EQ(detailFolderLabel(QStringLiteral("gone"), { folderNamed("f2", "생물학") }), QStringLiteral("강의함"));
    EXPECT_EQ(detailFolderLabel(std::nullopt, {}), QStringLiteral("강의함"));
}

Lecture card(const char *status, const char *sourceType = "audio")
{
    Lecture lecture;
    lecture.id = QStringLiteral("L1");
    lecture.status = QString::fromLatin1(status);
    lecture.sourceType = QString::fromLatin1(sourceType);
    return lecture;
}

TEST(LectureDetailLogicTest, TheRouteKeepsItsFirstAnswerAndRecordsTheOpeningOnce)
{
    using Step = DetailRouteState::Step;
    // With the first flag true the entry leads to the book pages further down; with the second one
    // false the opening is not recorded.
    const DetailEntry lecture = DetailEntry::resolved(false, true, card("completed"));
    {
        DetailRouteState state;
        EXPECT_EQ(state.take(DetailEntry::pending()), Step { DetailPage::pending });
        EXPECT_EQ(state.take(DetailEntry::failed()), Step { DetailPage::failed });
        // The second Step field asks for the opening to be recorded. The extra parentheses are
        // needed because the macro would otherwise split its arguments at the comma inside the
        // braces.
        EXPECT_EQ(state.take(lecture), (Step { DetailPage::lecture, true }));
        EXPECT_EQ(state.take(lecture), Step { DetailPage::lecture }) << "recorded once";
        EXPECT_EQ(state.take(DetailEntry::pending()), Step { DetailPage::lecture }) << "kept while looked up again";
        EXPECT_EQ(state.take(DetailEntry::failed()), Step { DetailPage::lecture });
        EXPECT_EQ(state.take(DetailEntry::notFound()), Step { DetailPage::notFound }) << "deleted while open";
        state.reset();
        EXPECT_EQ(state.take(lecture), (Step { DetailPage::lecture, true }))
            << "another lecture on the page records again";
    }
    {
        DetailRouteState state;
        EXPECT_EQ(state.take(DetailEntry::resolved(false, false, card("completed"))), Step { DetailPage::lecture })
            << "a lecture in the trash opens unrecorded";
    }
    {
        // A book still in processing has its own page and records nothing. The recording comes
        // with the first completed entry, and a repeat of that entry does not record again.
        DetailRouteState state;
        EXPECT_EQ(state.take(DetailEntry::resolved(true, true, card("processing", "pdf"))),
            Step { DetailPage::bookProcessing });
        EXPECT_EQ(state.take(DetailEntry::pending()), Step { DetailPage::bookProcessing });
        EXPECT_EQ(
            state.take(DetailEntry::resolved(true, true, card("completed", "pdf"))), (Step { DetailPage::book, true }))
            << "the book opens once done";
        EXPECT_EQ(state.take(DetailEntry::resolved(true, true, card("completed", "pdf"))), Step { DetailPage::book });
    }
}

} // namespace
} // namespace tavoni
