/*
 * Answers requests for legal documents with one of several canned replies, chosen by a mode that a
 * test can change while the server runs. The mode sits in a state shared with the route's handler,
 * which holds it weakly and answers 503 once the owner is gone. The handler reads the mode at each
 * request, so a change takes effect from the next one on.
 */
#include "tests/fakebackend/fake_legal_pages.h"

#include <chrono>
#include <mutex>

namespace tavoni::fakebackend {

struct FakeLegalPages::State
{
    // Guards `mode`, which the test thread sets while handlers read it.
    std::mutex mutex;
    LegalPageMode mode = LegalPageMode::markdown;
};

namespace {

Reply textReply(int status, std::string body, std::string contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

} // namespace

FakeLegalPages::FakeLegalPages(FakeBackend &backend)
    : m_state(std::make_shared<State>())
{
    std::weak_ptr<State> weak = m_state;
    backend.on("GET", "/legal/:file", [weak](const RecordedRequest &request) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return textReply(503, "", "text/plain");
        const auto found = request.params.find("file");
        const std::string file = found == request.params.end() ? std::string() : found->second;
        // The mode is copied out under the lock and the reply is built after it, so making a large
        // body doesn't hold up `setMode`.
        LegalPageMode mode;
        {
            std::lock_guard lock(state->mutex);
            mode = state->mode;
        }
        switch (mode) {
        case LegalPageMode::markdown:
            return textReply(200, markdownOf(file), "text/markdown; charset=utf-8");
        case LegalPageMode::html:
            return textReply(200, "<!DOCTYPE html>\n<html><body><h1>로그인</h1></body></html>", "text/html");
        case LegalPageMode::stalled: {
            Reply reply = textReply(200, markdownOf(file), "text/markdown; charset=utf-8");
            // The reply is complete but held back for a minute, so a client with a shorter timeout
            // gives up first.
            reply.delay = std::chrono::minutes(1);
            return reply;
        }
        case LegalPageMode::oversized:
            // The body is a valid heading followed by 3 * 1024 * 1024 = 3145728 letters, so only
            // its size can be the reason to refuse it.
            return textReply(200, "# 큰 문서\n\n" + std::string(std::size_t(3) * 1024 * 1024, 'x'), "text/markdown");
        case LegalPageMode::missing:
            break;
        }
        return textReply(404, "not found", "text/plain");
    });
}

FakeLegalPages::~FakeLegalPages() = default;

void FakeLegalPages::setMode(LegalPageMode mode)
{
    std::lock_guard lock(m_state->mutex);
    m_state->mode = mode;
}

// The text starts with a line break and two spaces before the "#", so a reader that looks for the
// heading has to skip leading blanks.
std::string FakeLegalPages::markdownOf(const std::string &fileName)
{
    return "\n  # 웹 문서 " + fileName + "\n\n웹에서 받은 최신 판이에요.\n";
}

} // namespace tavoni::fakebackend
