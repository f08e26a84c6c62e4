#pragma once

#include "tests/fakebackend/fake_backend.h"

#include <memory>
#include <string>

namespace tavoni::fakebackend {

/// How the web host answers for a legal document.
enum class LegalPageMode {
    markdown, // the document as Markdown
    html, // a web page of the site instead (an error or sign-in page)
    stalled, // nothing for a minute, as a site that hangs
    oversized, // a Markdown answer of a few megabytes
    missing, // 404
};

/// The web host's legal documents under "/legal/<file name>", on the backend's port (the app's web host setting
/// points there in local runs). Each answers Markdown headed by "#" until a test picks another mode. Thread-safe.
class FakeLegalPages
{
public:
    explicit FakeLegalPages(FakeBackend &backend);
    ~FakeLegalPages();
    FakeLegalPages(const FakeLegalPages &) = delete;
    FakeLegalPages &operator=(const FakeLegalPages &) = delete;

    /// Every document answers in `mode` from now on.
    void setMode(LegalPageMode mode);
    /// The Markdown every document answers with in the markdown mode.
    static std::string markdownOf(const std::string &fileName);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
