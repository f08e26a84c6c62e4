/*
 * Runs the real NoteEditPage.qml in an offscreen window, with the audio players, connectivity and
 * note backend replaced by scripted ones. show() puts the arguments on a router, loads the page
 * for the resulting route and finds the controller inside it. The tests then act on fields found
 * by object name, by setting text, composing or clicking, and read the outcome from the items, the
 * editor model or the recorded saves. The scripted services have to outlive the window and its
 * container, which merely borrow them.
 */
#include "app/models/notes/study_check_edit_service.h"
#include "app/navigation/app_routes.h"
#include "app/shell/connectivity_client.h"
#include "app/views/detail/note_edit/note_edit_guard.h"
#include "app/views/detail/note_edit/note_edit_page_controller.h"
#include "app/views/detail/note_edit/note_major_editor_model.h"
#include "platform/router/router.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/views/detail/note_edit/scripted_note_backend.h"
#include "tests/app/widgets/composing_context.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// The `##` line inside the code fence is text, not a heading. The first major therefore has three
// parts: the introduction with the fence in it, and the two `###` sections.
const QString fixtureNotes = QStringLiteral(
    "## 1. 세포 분열\n"
    "세포는 분열로 수를 늘려요. 체세포 분열은 유전 정보를 똑같이 나눠 갖는 딸세포 둘을 만들어요.\n\n"
    "```\n## 코드 속 제목은 본문이에요\n```\n"
    "### 간기\n"
    "DNA가 복제되고 세포가 자라요. 전체 주기의 대부분을 차지해요.\n"
    "### 분열기\n"
    "- 전기: 염색체가 응축돼요\n- 중기: 적도판에 늘어서요\n- 후기: 염색분체가 나뉘어요\n- 말기: 핵막이 다시 생겨요\n\n"
    "## 2. 감수 분열\n생식세포를 만드는 분열이에요.\n");
// A head text followed by a self-check section with two question and answer lines, the shape
// StudyCheckEditService splits for the at-a-glance editor.
const QString fixtureSummary = QStringLiteral("세포 분열의 두 갈래를 한눈에 정리했어요.\n\n"
                                              "### 자가 점검\n"
                                              "- **Q.** 간기에 일어나는 일은? → **A.** DNA 복제와 세포 성장\n"
                                              "- **Q.** 중기의 특징은? → **A.** 염색체가 적도판에 늘어섬\n");

class SteadyLinks final : public ConnectivityClient
{
public:
    // Reports wifi at once, so the page never depends on the network of the machine running the
    // tests.
    QCoro::Task<ConnectivityResults> checkConnectivity() override
    {
        co_return ConnectivityResults { ConnectivityResult::wifi };
    }
};

// Made before the window's container, so the services outlive what the page made of them.
struct EditorServices
{
    test::FakeAudioPlayers players;
    SteadyLinks links;
    test::ScriptedNoteBackend backend;
};

// The providers borrow the objects and the lambdas keep a reference to `services`, so ownership
// stays with the caller, which must keep them alive as long as the container.
state::Overrides editorOverrides(EditorServices &services)
{
    state::Overrides overrides;
    services.players.addWithAudioTo(overrides)
        .with(connectivityClientProvider,
            [&services](state::Ref &) { return state::Service<ConnectivityClient>::borrowing(&services.links); })
        .with(noteEditBackendProvider,
            [&services](state::Ref &) { return state::Service<NoteEditBackend>::borrowing(&services.backend); });
    return overrides;
}

NoteEditPageArgs fixtureArgs(NoteEditScope scope, bool glance = false)
{
    // The at-a-glance arguments carry a studyDoc and no major block, which brings up the study
    // check editor. `scope` has no effect on this branch.
    if (glance) {
        return NoteEditPageArgs { .lectureId = QStringLiteral("L1"),
            .title = QStringLiteral("한눈에 고치기"),
            .baseUpdatedAt = time::Instant::fromSeconds(1'772'355'600),
            .studyDoc = StudyCheckEditService::split(fixtureSummary) };
    }
    const NoteDoc doc = NoteEditService::splitMajors(fixtureNotes);
    return NoteEditPageArgs {
        .lectureId = QStringLiteral("L1"),
        .title = scope == NoteEditScope::box ? QStringLiteral("핵심요약 고치기") : QStringLiteral("상세노트 고치기"),
        .notesMarkdown = fixtureNotes,
        .majorIndex = 0,
        .majorStarts = { 0.0, 600.0 },
        .boxes = { { 0, QStringLiteral("**1.** 체세포 분열은 딸세포 둘을 만든다\n**2.** 간기가 주기의 대부분이다") } },
        .majorBlock = NoteEditService::splitBlock(doc.majors.at(0)),
        .boxMarkdown = QStringLiteral("**1.** 체세포 분열은 딸세포 둘을 만든다\n**2.** 간기가 주기의 대부분이다"),
        .scope = scope,
        .baseUpdatedAt = time::Instant::fromSeconds(1'772'355'600),
    };
}

// The editor page offscreen in the app's fonts, pushed on a router as the detail screen pushes it.
class NoteEditPageUiTest : public EditorServices, public test::WidgetWindow
{
public:
    // EditorServices is listed first among the bases, so the services are fully built when
    // editorOverrides takes references to them for the window's container.
    NoteEditPageUiTest()
        : test::WidgetWindow(editorOverrides(*this))
    {
    }
    // The scene goes first, while the router and its route still exist. Without this line the
    // members of this class, the router among them, would be destroyed before the base class lets
    // go of the page that uses the route.
    ~NoteEditPageUiTest() override { root.reset(); }

    void show(NoteEditPageArgs args)
    {
        router::RouterConfig config;
        config.routes = { { QStringLiteral("/detail/:lectureId/edit"), QStringLiteral("noteEditor"),
            appViewUrl(QStringLiteral("views/detail/note_edit/NoteEditPage.qml")) } };
        config.initialLocation = noteEditorLocation(args.lectureId);
        router = std::make_unique<router::Router>(config);
        // The initial location is just a path; this second navigation to it is what attaches the
        // arguments to the route.
        router->go(noteEditorLocation(args.lectureId), QVariant::fromValue(args));
        // The Repeater holds no page until editRoute is set, so NoteEditPage is created with its
        // route already there and never starts on a null one.
        load("property QtObject editRoute: null\n"
             "Repeater { model: editRoute ? 1 : 0\n NoteEditPage { route: editRoute } }",
            QSize(1280, 800));
        // Setting the property turns the model from 0 to 1 and thereby creates the page.
        root->setProperty("editRoute", QVariant::fromValue<QObject *>(router->top()));
        test::drainEvents();
        QQuickItem *pageItem = find("noteEditPage");
        ASSERT_TRUE(pageItem);
        page = pageItem->findChild<NoteEditPageController *>();
        ASSERT_TRUE(page);
    }
    /// Writes `text` into `field` as a paste or a keystroke does: the field's formatter sees the whole change.
    static void edit(QQuickItem *field, const QString &text)
    {
        field->setProperty("text", text);
        test::drainEvents();
    }
    static QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

    std::unique_ptr<router::Router> router;
    NoteEditPageController *page = nullptr;
};

TEST_F(NoteEditPageUiTest, HeadingLinesCannotBeTypedOrPastedIntoAField)
{
    show(fixtureArgs(NoteEditScope::body));
    NoteMajorEditorModel *editor = page->majorEditor();
    int warnings = 0;
    // Counts changes of the flag, not refused edits, which is what the check for a single warning
    // relies on.
    QObject::connect(editor, &NoteMajorEditorModel::headingRejectedChanged, [&warnings] { ++warnings; });
    const QList<QQuickItem *> fields = findAllVisible("notePartField");
    // Introduction, 간기 and 분열기; a fourth field would mean that the fenced line had been taken for
    // a heading.
    ASSERT_EQ(fields.size(), 3);
    QQuickItem *introduction = fields.at(0);
    const QString started = textOf(introduction);
    EXPECT_FALSE(find("noteHeadingWarning")->isVisible());

    // The fenced heading line it started with may stay; a second one may not, typed or pasted.
    edit(introduction, started + QStringLiteral("\n## 새 대주제"));
    // The whole change is refused, not just the heading line: the field is back at exactly the
    // text it had before.
    EXPECT_EQ(textOf(introduction), started);
    EXPECT_TRUE(find("noteHeadingWarning")->isVisible());
    edit(introduction, QStringLiteral("### 붙여 넣은 소제목\n") + started);
    EXPECT_EQ(textOf(introduction), started);
    edit(fields.at(1), textOf(fields.at(1)) + QStringLiteral("\n### 새 소제목"));
    EXPECT_FALSE(textOf(fields.at(1)).contains(QStringLiteral("새 소제목")));
    // Three edits were refused over two fields, but the flag went up at the first and stayed up,
    // so it changed once.
    EXPECT_EQ(warnings, 1) << "the warning is set once";

    // Notes are split at two and three hash signs. A line with four is ordinary text and stays
    // inside its part, also in what the model collects.
    const QString deeper = started + QStringLiteral("\n#### 더 깊은 제목은 글이에요");
    edit(introduction, deeper);
    EXPECT_EQ(textOf(introduction), deeper);
    EXPECT_EQ(editor->collect().parts.at(0).text, deeper);
    EXPECT_TRUE(page->hasChanges());
}

TEST_F(NoteEditPageUiTest, TheSaveTakesTheSyllableStillBeingComposed)
{
    show(fixtureArgs(NoteEditScope::body));
    test::ComposingContext context(&window);
    const QList<QQuickItem *> fields = findAllVisible("notePartField");
    ASSERT_FALSE(fields.isEmpty());
    QQuickItem *introduction = fields.at(0);
    const QString started = textOf(introduction);
    introduction->forceActiveFocus();
    // Puts the caret at the end, so the composed text follows directly after `started`, as the
    // final check expects.
    introduction->setProperty("cursorPosition", introduction->property("length"));
    // " 세포" is entered and "란" is left composing. A Qt text field keeps composing text out of its
    // `text` property, so a save that read the field as it stands would lose the last syllable.
    context.type(QStringLiteral(" 세포"), QStringLiteral("란"));
    test::drainEvents();

    click(find("noteSave"));
    // The save is never answered; what counts is the text it was sent with.
    ASSERT_TRUE(test::spinUntil([&] { return !backend.saves.isEmpty(); }));
    ASSERT_TRUE(backend.saves.at(0).detailedMd);
    EXPECT_TRUE(backend.saves.at(0).detailedMd->contains(started + QStringLiteral(" 세포란")))
        << backend.saves.at(0).detailedMd->toStdString();
}

TEST_F(NoteEditPageUiTest, TheEditorsKeepToTheReadingWidthWithThePlayerBelow)
{
    show(fixtureArgs(NoteEditScope::body));
    EXPECT_EQ(textOf(find("noteEditTitle")), QStringLiteral("상세노트 고치기"));
    EXPECT_EQ(textOf(find("noteMajorTitle")), QStringLiteral("1. 세포 분열"));
    // The window is 1280 wide, so 820 shows that the editor keeps to a width of its own instead of
    // filling the page.
    EXPECT_DOUBLE_EQ(find("noteMajorEditor")->width(), 820);
    EXPECT_TRUE(find("noteEditPlayer"));
    EXPECT_FALSE(find("noteRestore")->isEnabled()) << "no original yet";
    saveScreenshot("note_editor_body");

    show(fixtureArgs(NoteEditScope::box));
    EXPECT_EQ(findAllVisible("notePartField").size(), 0);
    EXPECT_TRUE(find("noteBoxField")->isVisible());
    saveScreenshot("note_editor_box");

    NoteEditPageArgs glance = fixtureArgs(NoteEditScope::body, true);
    // The arguments are otherwise the at-a-glance ones; this flag is what takes the audio bar
    // away.
    glance.isYoutube = true;
    show(glance);
    EXPECT_TRUE(find("noteStudyCheckEditor"));
    EXPECT_FALSE(find("noteMajorEditor"));
    EXPECT_FALSE(find("noteEditPlayer")) << "a video lecture's editor has no audio bar";
    saveScreenshot("note_editor_glance");
}

// Each editor opens with the caret in its first field, so typing starts at once.
TEST_F(NoteEditPageUiTest, EachEditorOpensWithTheFocusInItsFirstField)
{
    struct Case
    {
        const char *name;
        NoteEditPageArgs args;
        const char *firstField;
    } cases[] = {
        { "the detailed notes", fixtureArgs(NoteEditScope::body), "notePartField" },
        { "the key points box", fixtureArgs(NoteEditScope::box), "noteBoxField" },
        { "the at-a-glance", fixtureArgs(NoteEditScope::body, true), "studyCheckHeadField" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.args);
        QQuickItem *first = nullptr;
        // Fields can appear some turns after the page has loaded. The lambda keeps the item it
        // found in `first`, so the focus check below compares with that very item.
        ASSERT_TRUE(test::spinUntil([&] {
            const QList<QQuickItem *> fields = findAllVisible(c.firstField);
            first = fields.isEmpty() ? nullptr : fields.first();
            return first != nullptr;
        }));
        EXPECT_TRUE(test::spinUntil([&] { return window.activeFocusItem() == first; }));
        // Drops the page before the next case, so neither a field nor the focus of this editor can
        // be mistaken for the next one's.
        root.reset();
        test::drainEvents();
    }
}

} // namespace
} // namespace tavoni
