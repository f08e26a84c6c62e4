/*
 * Checks the plain functions behind the detail screen's bars without opening a window: pane
 * clamping, the shortcut test, the wide header's fitting, the pill row's scroll arithmetic and the
 * mapping from a lecture's view state to a pill. The tests share no state. Rules with boundaries
 * are written as tables whose rows sit just on either side of a limit.
 */
#include <gtest/gtest.h>

#include "app/views/detail/layout/lecture_tabs.h"
#include "app/views/detail/layout/pane_resize.h"
#include "app/views/detail/layout/pill_row.h"
#include "app/views/detail/layout/wide_header_layout.h"

#include <QKeyEvent>

namespace tavoni {
namespace {

// The upper bound is the smaller of 560 and the body less 480. A body of 1000 leaves 520, so 9999
// becomes 520; a body of 1200 leaves 720, so 560 decides. At 700 only 220 is left, and the lower
// bound of 300 wins.
TEST(ClampPane, TheReadingSideKeeps480WhileTheBodyAllowsAndThePaneStaysWithin300To560)
{
    const struct
    {
        double body;
        double width;
        double clamped;
    } cases[] = {
        { 1000, 100, 300 },
        { 1000, 450, 450 },
        { 1000, 9999, 520 },
        // Too narrow for both: the pane keeps its least width and cannot be resized.
        { 700, 100, 300 },
        { 700, 9999, 300 },
        { 1200, 9999, 560 },
        { 1200, 540, 540 },
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(clampPane(c.body, c.width), c.clamped) << c.body << " " << c.width;
}

// Each row after the first changes one thing from the accepted event, so a failing row names the
// condition that no longer counts.
TEST(PaneShortcut, OnlyAFreshKeyDownOfBackslashWithControlCounts)
{
    const struct
    {
        const char *what;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        bool shortcut;
    } cases[] = {
        { "Ctrl+\\ down", QEvent::KeyPress, Qt::Key_Backslash, Qt::ControlModifier, false, true },
        { "held down", QEvent::KeyPress, Qt::Key_Backslash, Qt::ControlModifier, true, false },
        { "released", QEvent::KeyRelease, Qt::Key_Backslash, Qt::ControlModifier, false, false },
        { "without Control", QEvent::KeyPress, Qt::Key_Backslash, Qt::NoModifier, false, false },
        { "Alt instead", QEvent::KeyPress, Qt::Key_Backslash, Qt::AltModifier, false, false },
        { "another key", QEvent::KeyPress, Qt::Key_Slash, Qt::ControlModifier, false, false },
    };
    for (const auto &c : cases) {
        // The last argument marks auto-repeat. Qt sends further KeyPress events while a key is
        // held, and counting them would fold and unfold the pane over and over.
        const QKeyEvent event(c.type, c.key, c.modifiers, QString(), c.repeat);
        EXPECT_EQ(isPaneShortcut(event), c.shortcut) << c.what;
    }
}

// The room a text needs grows in proportion to the scale: the folder name needs 700 at scale 1, so
// 699 drops it, and 1.2 * 700 gives the 840 below. A scale of 3 counts as 2 and asks 1400, which
// 1500 meets; taken as it stands it would ask 2100.
TEST(WideHeaderParts, TheOptionalTextsNeedMoreRoomUnderALargerTextScale)
{
    const struct
    {
        double width;
        double scale;
        WideHeaderParts parts;
    } cases[] = {
        { 800, 1, { .subtitle = false, .folderLabel = true } },
        // 1.2 asks 840 for the folder name.
        { 800, 1.2, { .subtitle = false, .folderLabel = false } },
        { 840, 1.2, { .subtitle = false, .folderLabel = true } },
        { 900, 1, { .subtitle = true, .folderLabel = true } },
        { 699, 1, { .subtitle = false, .folderLabel = false } },
        // The scale is taken within 1..2.
        { 900, 0.5, { .subtitle = true, .folderLabel = true } },
        { 1500, 3, { .subtitle = false, .folderLabel = true } },
    };
    for (const auto &c : cases) {
        const WideHeaderParts parts = wideHeaderParts(c.width, c.scale);
        EXPECT_EQ(parts.subtitle, c.parts.subtitle) << c.width << " @" << c.scale;
        EXPECT_EQ(parts.folderLabel, c.parts.folderLabel) << c.width << " @" << c.scale;
    }
}

TEST(WideHeaderParts, ThePaneButtonSaysWhatAPressDoesWithTheShortcut)
{
    EXPECT_EQ(paneToggleTooltip(true), QStringLiteral("채팅 칸 접기 (Ctrl+\\)"));
    EXPECT_EQ(paneToggleTooltip(false), QStringLiteral("채팅 칸 펴기 (Ctrl+\\)"));
}

// In a viewport of 360 a row of 600 ends at 240. At 239.4 there is 0.6 left and the fade stays; at
// 239.6 only 0.4 is left and it goes, so a fractional resting position does not keep the fade on.
// A row of 300 fits and never fades.
TEST(PillRow, TheRightEdgeFadesUntilTheRowIsScrolledToItsEndWithinHalfAPixel)
{
    const struct
    {
        double contentX;
        double contentWidth;
        bool fades;
    } cases[] = {
        { 0, 600, true },
        { 239.4, 600, true },
        { 239.6, 600, false },
        { 240, 600, false },
        { 0, 300, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(pillRowFadesRight(c.contentX, c.contentWidth, 360), c.fades)
            << c.contentX << " of " << c.contentWidth;
}

TEST(PillRow, TheSelectedPillIsCentredWithinTheScrollRange)
{
    // A row of 600 in a viewport of 360 scrolls 0..240.
    EXPECT_DOUBLE_EQ(pillRowCentredX(300, 60, 360, 600), 150);
    // The target is the pill's middle less half the viewport: 300 + 30 - 180 = 150 above, and here
    // 12 + 30 - 180 = -138, which is held at 0.
    EXPECT_DOUBLE_EQ(pillRowCentredX(12, 60, 360, 600), 0);
    // 528 + 30 - 180 = 378 lies past the end of the range and is held at 240.
    EXPECT_DOUBLE_EQ(pillRowCentredX(528, 60, 360, 600), 240);
    // Content narrower than the viewport leaves nothing to scroll, so the upper end is 0 and not
    // the negative 300 - 360.
    EXPECT_DOUBLE_EQ(pillRowCentredX(100, 60, 360, 300), 0);

    // Either flag alone makes the reveal immediate; with both false it takes 300.
    EXPECT_EQ(pillRevealDuration(true, false), 0);
    EXPECT_EQ(pillRevealDuration(false, true), 0);
    EXPECT_EQ(pillRevealDuration(false, false), 300);
}

TEST(PhonePill, PillsKeepTheirLabelsKeysAndTabTopTargets)
{
    const struct
    {
        PhonePill pill;
        QString label;
        QString key;
        TabTopTarget top;
    } cases[] = {
        { PhonePill::glance, QStringLiteral("한눈에"), QStringLiteral("phone_pill_glance"), TabTopTarget::glance },
        { PhonePill::keyPoints, QStringLiteral("핵심요약"), QStringLiteral("phone_pill_keyPoints"),
            TabTopTarget::keyPoints },
        { PhonePill::notes, QStringLiteral("상세노트"), QStringLiteral("phone_pill_notes"), TabTopTarget::notes },
        { PhonePill::script, QStringLiteral("스크립트"), QStringLiteral("phone_pill_script"), TabTopTarget::script },
        { PhonePill::chat, QStringLiteral("채팅"), QStringLiteral("phone_pill_chat"), TabTopTarget::none },
        { PhonePill::quiz, QStringLiteral("퀴즈"), QStringLiteral("phone_pill_quiz"), TabTopTarget::none },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(phonePillLabel(c.pill), c.label);
        EXPECT_EQ(phonePillKey(c.pill), c.key);
        EXPECT_EQ(phonePillTabTop(c.pill), c.top) << c.key.toStdString();
    }
}

// onStudy decides first. While it is false studySub is ignored, so a quiz chosen earlier still
// gives the notes pill; while it is true readTab is ignored and studySub picks between chat and
// quiz.
TEST(PhonePill, TheStudySideShowsChatOrQuizElseTheReadingTab)
{
    const struct
    {
        LectureViewState view;
        PhonePill pill;
    } cases[] = {
        { {}, PhonePill::glance },
        { { .readTab = ReadTab::script }, PhonePill::script },
        { { .readTab = ReadTab::notes, .studySub = StudySubTab::quiz }, PhonePill::notes },
        { { .readTab = ReadTab::notes, .onStudy = true }, PhonePill::chat },
        { { .readTab = ReadTab::notes, .studySub = StudySubTab::quiz, .onStudy = true }, PhonePill::quiz },
    };
    for (const auto &c : cases)
        EXPECT_EQ(phonePillOf(c.view), c.pill) << phonePillKey(c.pill).toStdString();
}

} // namespace
} // namespace tavoni
