/*
 * Runs the legal screen's controller with a real document service against a fake web host and
 * checks the title, text, state and packed flag it ends up with. `open` builds the service, then
 * gives the screen its type and a loader that calls the service; `settled` tells when loading is
 * over. Switching the host's mode before `retry` lets one test see both a bad first load and a
 * good second one.
 */
#include "app/services/legal/legal_document_service.h"
#include "app/views/legal/legal_screen_controller.h"
#include "platform/router/router.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_legal_pages.h"
#include "tests/support/event_loop.h"

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <QFile>

namespace tavoni {
namespace {

using fakebackend::FakeLegalPages;
using fakebackend::LegalPageMode;

// Reads a document from the built-in resources for comparison; one that cannot be opened comes
// back as an empty string.
QString packedText(const QString &file)
{
    QFile packed(QStringLiteral(":/assets/legal/") + file);
    return packed.open(QIODevice::ReadOnly) ? QString::fromUtf8(packed.readAll()) : QString();
}

/// The legal screen's state over the run's document service, against the fake web host.
class LegalScreenControllerTest : public ::testing::Test
{
protected:
    LegalScreenControllerTest() { backend.start(); }

    void open(const QString &type, const QString &packedFolder = QStringLiteral(":/assets/legal/"))
    {
        // Made here and not in the constructor because the packed folder differs between tests.
        // The loader dereferences `service` whenever it is called, so the service has to exist
        // first.
        service.emplace(LegalDocumentService::Options {
            .webHost = QUrl(QString::fromStdString(backend.baseUrl())), .packedFolder = packedFolder });
        screen.setType(type);
        screen.setLoader([this](QString documentType) { return service->load(std::move(documentType)); });
    }

    bool settled() const { return screen.state() != LegalScreenState::loading; }

    fakebackend::FakeBackend backend;
    FakeLegalPages pages { backend };
    // Declared ahead of `screen`, so it outlives the controller whose loader reaches into it.
    std::optional<LegalDocumentService> service;
    LegalScreenController screen;
};

TEST_F(LegalScreenControllerTest, each_document_has_its_title_and_others_are_legal_notices)
{
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("terms"), QStringLiteral("이용약관") },
        { QStringLiteral("privacy"), QStringLiteral("개인정보처리방침") },
        { QStringLiteral("account_deletion"), QStringLiteral("법적 고지") },
        { QStringLiteral("cookies"), QStringLiteral("법적 고지") },
    };
    for (const auto &[type, title] : cases)
        EXPECT_EQ(legalScreenTitle(type), title) << type.toStdString();
}

TEST_F(LegalScreenControllerTest, a_type_outside_the_table_shows_the_terms_under_legal_notices)
{
    router::RouterConfig config;
    config.routes = { { QStringLiteral("/legal/:type"), QStringLiteral("legal"), {} } };
    config.initialLocation = QStringLiteral("/legal/cookies");
    router::Router router(config);
    // The type comes from the route's `:type` parameter, here `cookies`, and `open` then sets the
    // same value again.
    screen.setRoute(router.top());
    open(screen.type());

    ASSERT_TRUE(test::spinUntil([this] { return settled(); }));
    EXPECT_EQ(screen.title(), QStringLiteral("법적 고지"));
    EXPECT_EQ(screen.state(), LegalScreenState::ready);
    EXPECT_EQ(screen.text(), QString::fromStdString(FakeLegalPages::markdownOf("terms_of_service.md")));
    EXPECT_FALSE(screen.packed());
}

TEST_F(LegalScreenControllerTest, a_stalled_site_shows_the_packed_copy_with_its_note_and_a_retry_takes_the_web_copy)
{
    pages.setMode(LegalPageMode::stalled);
    open(QStringLiteral("privacy"));

    // With the host stalled, the screen settles when the service stops waiting for it, so this
    // wait gets a longer limit than the others.
    ASSERT_TRUE(test::spinUntil([this] { return settled(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(screen.packed());
    EXPECT_EQ(screen.text(), packedText(QStringLiteral("privacy_policy.md")));

    pages.setMode(LegalPageMode::markdown);
    screen.retry();
    // Relies on `retry` having put the state back to loading: were the old state kept, `settled`
    // would hold at once and the checks below would still see the packed copy.
    ASSERT_TRUE(test::spinUntil([this] { return settled(); }));
    EXPECT_FALSE(screen.packed());
    EXPECT_EQ(screen.text(), QString::fromStdString(FakeLegalPages::markdownOf("privacy_policy.md")));
}

TEST_F(LegalScreenControllerTest, without_any_text_the_screen_fails_and_a_retry_loads_again)
{
    pages.setMode(LegalPageMode::missing);
    // Takes away both sources, as the host has no page and the folder does not exist, so there is
    // no copy to fall back on.
    open(QStringLiteral("terms"), QStringLiteral(":/no/such/folder/"));

    ASSERT_TRUE(test::spinUntil([this] { return settled(); }));
    EXPECT_EQ(screen.state(), LegalScreenState::failed);

    // The host alone recovers and the packed folder is still absent, so reaching `ready` means
    // that the text came from the web.
    pages.setMode(LegalPageMode::markdown);
    screen.retry();
    ASSERT_TRUE(test::spinUntil([this] { return settled(); }));
    EXPECT_EQ(screen.state(), LegalScreenState::ready);
}

} // namespace
} // namespace tavoni
