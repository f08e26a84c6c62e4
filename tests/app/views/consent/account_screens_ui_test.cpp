/*
 * Draws the consent screen, the survey, the AI consent dialog and the legal screen in a
 * laptop-sized window and works them by clicks. The fixture supplies a document service that
 * cannot reach its site, and the consent test feeds its controller a table of callbacks in place
 * of the account services. The modals are awaited or held as futures, so each test first waits for
 * the popup, then clicks, then waits for the answer. Screenshots are saved once the layout has
 * been checked.
 */
#include "app/services/legal/legal_document_service.h"
#include "app/views/consent/acquisition_survey.h"
#include "app/views/consent/consent_screen_controller.h"
#include "app/widgets/ai_consent_dialog.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/ids/random_source.h"
#include "platform/state/overrides.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QQmlProperty>

namespace tavoni {
namespace {

using test::spinUntil;

const QSize wide(1280, 800);

// The legal documents of a web site that cannot be reached, so the packed copies show.
state::Overrides offlineLegalDocuments(LegalDocumentService &documents)
{
    state::Overrides overrides;
    // The provider borrows the service and does not own it, so `documents` has to outlive every
    // read through these overrides.
    overrides.install(legalDocumentServiceProvider,
        [&documents](state::Ref &) { return state::Service<LegalDocumentService>::borrowing(&documents); });
    return overrides;
}

/// The account screens and their modals, drawn offscreen at the size of a laptop window.
class AccountScreensUiTest : public test::WidgetWindow
{
public:
    // Base classes are built before members, so `documents` does not exist yet when it is passed
    // here. offlineLegalDocuments only keeps a reference to it, and nothing may read the service
    // before the constructor has finished.
    AccountScreensUiTest()
        : WidgetWindow(offlineLegalDocuments(documents))
    {
    }

    // Searches the whole window, popups included. The item must already be there, so wait for it
    // first.
    QString textOf(const char *name) { return QQmlProperty::read(findInWindow(name), "text").toString(); }

    /// The popup's own item around `inside`: the child of the window's overlay.
    QQuickItem *surfaceOf(QQuickItem *inside)
    {
        QQuickItem *surface = inside;
        // Climbs until the grandparent is the window's content item. With content item > overlay >
        // popup > button, a start at the button moves up once and stops at the popup, whose
        // grandparent is the content item. The null checks end the climb for an item that hangs
        // elsewhere.
        while (surface->parentItem() && surface->parentItem()->parentItem()
            && surface->parentItem()->parentItem() != window.contentItem())
            surface = surface->parentItem();
        return surface;
    }

    LegalDocumentService documents { { .webHost = QUrl(QStringLiteral("http://127.0.0.1:9")) } };
};

TEST_F(AccountScreensUiTest, the_consent_screen_of_a_new_member_shows_every_owed_row_and_the_age_row)
{
    load("ConsentScreen { objectName: \"screen\"; anchors.fill: parent; route: null }", wide);
    auto *consent = qobject_cast<ConsentScreenController *>(findObject("consentState"));
    ASSERT_TRUE(consent);
    // The controller asks for everything through these callbacks. An empty list of consent records
    // makes alice a new member, which is what brings up the age row, and the callbacks this test
    // does not examine do nothing or return a neutral answer.
    consent->start({
        .currentUserId = [] { return std::optional<QString>(QStringLiteral("alice")); },
        .pendingConsents =
            [] {
                // Given in the reverse of the order expected on screen, so the check of the rows
                // below would catch a screen that just keeps the incoming order.
                return QStringList { "youth", "privacy", "terms" };
            },
        .legalVersions = []() -> QCoro::Task<QMap<QString, QString>> {
            // Every owed document has a version here. Sending needs them all, so leaving one out
            // would keep the submit button disabled even after everything is marked.
            co_return QMap<QString, QString> { { "terms", "3" }, { "privacy", "2" }, { "youth", "1" } };
        },
        .requiredReconsents = []() -> QCoro::Task<QStringList> { co_return QStringList(); },
        .consentRecords = []() -> QCoro::Task<QList<ConsentRecord>> { co_return QList<ConsentRecord>(); },
        .recordConsents = [](QList<ConsentItem>, bool) -> QCoro::Task<void> { co_return; },
        .markConsentSatisfied = [] {},
        .askSurvey = []() -> QCoro::Task<QString> { co_return QStringLiteral("skipped"); },
        .recordSurvey = [](QString, QString) {},
        .showMessage = [](QString) {},
        .logoutBecauseAccountGone = [] {},
        .logoutWithUnsentCheck = []() -> QCoro::Task<bool> { co_return false; },
        .push = [](QString) {},
        .followAccount = [](std::function<void()>) {},
    });
    ASSERT_TRUE(spinUntil([&] { return consent->state() == ConsentScreenState::ready; }));
    // The state can be ready before the rows exist, so the row is waited for separately.
    ASSERT_TRUE(spinUntil([&] { return find("consentRow_youth") != nullptr; }));

    EXPECT_TRUE(find("consentAgeRow")->isVisible());
    // The rows stand in this order, one under the other, once the column has laid them out.
    const auto rowsInOrder = [this] {
        // Starting at -1 lets a first row at y = 0 pass. Rows at the same height count as out of
        // order, which is the case before the column has placed them.
        qreal above = -1;
        for (const char *row :
            { "consentAllRow", "consentRow_terms", "consentRow_privacy", "consentRow_youth", "consentAgeRow" }) {
            const qreal top = find(row)->mapToScene(QPointF()).y();
            if (top <= above)
                return false;
            above = top;
        }
        return true;
    };
    EXPECT_TRUE(spinUntil(rowsInOrder));
    EXPECT_FALSE(find("consentSubmit")->isEnabled());
    saveScreenshot("consent_new_member");

    // One click has to mark the documents and the age row together, or the button would stay
    // disabled for a new member.
    click(find("consentAllRow"));
    EXPECT_TRUE(spinUntil([&] { return find("consentSubmit")->isEnabled(); }));
}

TEST_F(AccountScreensUiTest, the_survey_covers_the_window_and_answers_the_pressed_key)
{
    load("Item { objectName: \"screen\"; anchors.fill: parent }", wide);
    ModalScreenDialogs dialogs(find("screen"));
    std::optional<QString> answer;
    // Takes its references as parameters and captures nothing: parameters are kept in the
    // coroutine's own frame, while captures would stay in the lambda object. `dialogs` and
    // `answer` must still outlive the wait.
    auto ask = [](ModalScreenDialogs &on, std::optional<QString> &into) -> QCoro::Task<void> {
        QCoro::Task<QString> asking = on.acquisitionSurvey(acquisitionSurveyChoices(ids::secureRandom()));
        into = co_await std::move(asking);
    };
    async::spawn(ask(dialogs, answer), QStringLiteral("[test] "));

    // The object name ends in the choice's key, so the button is found wherever the shuffle puts
    // the choices.
    QQuickItem *other = openedPopupItem("survey_other");
    ASSERT_TRUE(other);
    EXPECT_EQ(surfaceOf(other)->width(), wide.width());
    saveScreenshot("acquisition_survey");

    click(other);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QStringLiteral("other"));
}

TEST_F(AccountScreensUiTest, the_ai_consent_dialog_tells_what_happens_and_agrees_only_on_its_button)
{
    load("Item { objectName: \"screen\"; anchors.fill: parent }", wide);
    const async::Future<bool> agreed = showAiConsentDialog(find("screen"));

    QQuickItem *link = openedPopupItem("aiConsentPrivacyLink");
    ASSERT_TRUE(link);
    EXPECT_EQ(
        textOf("aiConsentLead"), QStringLiteral("Tavoni의 AI 기능을 쓰려면, 올리신 강의와 자료를 AI가 처리해요."));
    EXPECT_TRUE(QQmlProperty::read(link, "font").value<QFont>().underline());
    EXPECT_LE(surfaceOf(link)->width(), 440);
    saveScreenshot("ai_consent_dialog");

    // A press near the window's corner falls outside the dialog, which is at most 440 wide in a
    // window of 1280. It must neither agree nor decline, so the future has to stay open after the
    // events are handled.
    click(QPoint(5, 5));
    test::drainEvents();
    EXPECT_FALSE(agreed.isFinished());
    click(findInWindow("dialogAction1"));
    ASSERT_TRUE(spinUntil([&] { return agreed.isFinished(); }));
    EXPECT_TRUE(agreed.result());
}

TEST_F(AccountScreensUiTest, the_legal_screen_shows_the_packed_copy_with_its_note_when_the_site_is_unreachable)
{
    load("LegalScreen { objectName: \"screen\"; anchors.fill: parent; route: null }", wide);
    auto *legal = findObject("legalState");
    ASSERT_TRUE(legal);
    // The screen was loaded with a null route, so the document type is set on its state object
    // directly.
    legal->setProperty("type", QStringLiteral("privacy"));

    // The note is looked up again on each turn, because it may not exist until the fetch has
    // failed.
    ASSERT_TRUE(spinUntil([&] { return find("legalPackedNote") && find("legalPackedNote")->isVisible(); }));
    EXPECT_EQ(textOf("legalTitle"), QStringLiteral("개인정보처리방침"));
    // A height above 200 shows that the document's text was laid out, not just an empty item.
    ASSERT_TRUE(spinUntil([&] { return find("legalMarkdown")->height() > 200; }));
    saveScreenshot("legal_packed_copy");
}

} // namespace
} // namespace tavoni
