/*
 * Checks where the text of a legal document comes from: the web host when it answers with
 * Markdown, otherwise the copy packed into the Qt resources, and a failure when neither can be
 * had. The first tests cover the two plain functions that recognise Markdown and pick the file
 * name. The others run `LegalDocumentService` against a local fake backend: set the mode of the
 * pages, await `load`, then look at `packed`, `text` and `failure` together.
 */
#include "app/services/legal/legal_document_service.h"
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

TEST(LegalDocumentsTest, only_an_answer_that_begins_with_a_heading_is_taken_as_the_document)
{
    // Whitespace at the start is skipped, and what follows must be the heading itself. A heading
    // further down does not count, whether HTML, front matter or a plain line comes before it.
    const QList<std::pair<QString, bool>> cases {
        { QStringLiteral("# 이용약관\n본문"), true },
        { QStringLiteral("\n\n   \t# 이용약관"), true },
        { QStringLiteral("<!DOCTYPE html><html>"), false },
        { QStringLiteral("  <!doctype html>"), false },
        { QStringLiteral("<HTML><body># 제목"), false },
        { QStringLiteral("---\ntitle: 약관\n---\n# 이용약관"), false },
        { QStringLiteral("이용약관\n# 제1조"), false },
        { QStringLiteral("   \n "), false },
        { QString(), false },
    };
    for (const auto &[text, markdown] : cases)
        EXPECT_EQ(looksLikeMarkdown(text), markdown) << text.toStdString();
}

TEST(LegalDocumentsTest, each_type_has_its_file_and_unknown_types_read_the_terms)
{
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("terms"), QStringLiteral("terms_of_service.md") },
        { QStringLiteral("privacy"), QStringLiteral("privacy_policy.md") },
        { QStringLiteral("account_deletion"), QStringLiteral("account_deletion.md") },
        { QStringLiteral("cookies"), QStringLiteral("terms_of_service.md") },
        { QString(), QStringLiteral("terms_of_service.md") },
    };
    for (const auto &[type, file] : cases) {
        EXPECT_EQ(legalFileNameFor(type), file) << type.toStdString();
        // The fallback reads this path, so each name must also exist in the resources linked into
        // the test program.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/legal/") + file)) << file.toStdString();
    }
}

/// The service against the web host of the fake backend, which answers every document in the mode a test picks.
class LegalDocumentServiceTest : public ::testing::Test
{
protected:
    // Runs after both members are built, so the pages are already attached when the backend
    // starts. It also comes before any call to `options`, which needs the backend's address.
    LegalDocumentServiceTest() { backend.start(); }

    // Options not named here keep their defaults. A test passes another folder to take the packed
    // copy away.
    LegalDocumentService::Options options(QString packedFolder = QStringLiteral(":/assets/legal/"))
    {
        return { .webHost = QUrl(QString::fromStdString(backend.baseUrl())), .packedFolder = std::move(packedFolder) };
    }

    // Reads the resource directly, not through the service, so the expected text is independent of
    // the code under test. A file that cannot be opened gives an empty string.
    static QString packedText(const QString &file)
    {
        QFile packed(QStringLiteral(":/assets/legal/") + file);
        return packed.open(QIODevice::ReadOnly) ? QString::fromUtf8(packed.readAll()) : QString();
    }

    fakebackend::FakeBackend backend;
    // Declared after `backend` because it is constructed from it.
    FakeLegalPages pages { backend };
};

TEST_F(LegalDocumentServiceTest, the_web_copy_wins_and_anything_else_falls_back_to_the_packed_copy)
{
    struct Case
    {
        const char *name;
        LegalPageMode mode;
        bool fromWeb;
    };
    const QList<Case> cases {
        { "Markdown from the web", LegalPageMode::markdown, true },
        { "a web page instead", LegalPageMode::html, false },
        { "an answer past the size cap", LegalPageMode::oversized, false },
        { "no such document", LegalPageMode::missing, false },
    };
    // One service handles all the cases, so each `load` has to ask the web host again: if it kept
    // the Markdown from the first case, the later ones would fail.
    LegalDocumentService service(options());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pages.setMode(c.mode);

        const LegalDocument document = test::await(service.load(QStringLiteral("privacy")));

        EXPECT_EQ(document.packed, !c.fromWeb);
        EXPECT_EQ(document.text,
            c.fromWeb ? QString::fromStdString(FakeLegalPages::markdownOf("privacy_policy.md"))
                      : packedText(QStringLiteral("privacy_policy.md")));
        // Falling back is a normal result, so no failure is reported even though the web answer
        // was rejected.
        EXPECT_FALSE(document.failure);
    }
}

TEST_F(LegalDocumentServiceTest, a_web_host_that_stalls_gives_the_packed_copy_once_its_time_out_passes)
{
    // The host gives no usable answer in this mode, so `load` can finish only through the
    // service's own time limit.
    pages.setMode(LegalPageMode::stalled);
    LegalDocumentService service(options());

    const LegalDocument document = test::await(service.load(QStringLiteral("terms")));

    EXPECT_TRUE(document.packed);
    EXPECT_EQ(document.text, packedText(QStringLiteral("terms_of_service.md")));
}

TEST_F(LegalDocumentServiceTest, without_a_packed_copy_a_failed_web_answer_is_a_failure)
{
    pages.setMode(LegalPageMode::html);
    // The web answer is HTML and this folder does not exist, so both sources are ruled out.
    LegalDocumentService service(options(QStringLiteral(":/no/such/folder/")));

    const LegalDocument document = test::await(service.load(QStringLiteral("terms")));

    EXPECT_TRUE(document.failure);
    // A failure must not pass for a packed copy, and its text stays empty so that the rejected
    // HTML is not handed on.
    EXPECT_FALSE(document.packed);
    EXPECT_TRUE(document.text.isEmpty());
}

TEST_F(LegalDocumentServiceTest, the_request_carries_nothing_of_the_account_or_the_app)
{
    LegalDocumentService service(options());

    test::await(service.load(QStringLiteral("terms")));

    const std::vector<fakebackend::RecordedRequest> requests = backend.requests();
    // Exactly one request is expected, and the check has to stop the test before the first element
    // is read.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/legal/terms_of_service.md");
    // The legal pages are public, so the request must identify neither the account nor the app
    // version.
    EXPECT_FALSE(requests[0].header("Authorization"));
    EXPECT_FALSE(requests[0].header("X-App-Version"));
}

} // namespace
} // namespace tavoni
