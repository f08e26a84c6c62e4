// The fake backend for local runs: listens on the loopback port of the default backend base URL until stopped, with
// the fake authentication service on the same port. The demo account's password comes from TAVONI_DEMO_PASSWORD or
// is made fresh at every start; the app itself holds none. Faults on the wire come from "--faults RULES" or
// TAVONI_FAKE_FAULTS (rules as FaultScenario::parse reads them, e.g. "PUT /api/v1/upload/:uploadId/:chunkIndex ~0.2
// 503"), chances drawn from "--fault-seed N" or TAVONI_FAKE_FAULT_SEED. "--owe-consent TYPES" (comma-separated, e.g.
// "terms,privacy,youth") makes every account owe consent to those documents until it records them. Lectures sent to
// it are processed in "--process-seconds N" or TAVONI_FAKE_PROCESS_SECONDS seconds (8 unless given; 0 leaves them
// queued), and a line tells when each one ends.
#include "tests/fakebackend/fake_composition.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The document types of "--owe-consent", in order.
std::vector<std::string> owedConsents(const std::string &list)
{
    std::vector<std::string> types;
    std::string::size_type start = 0;
    while (start <= list.size()) {
        const std::string::size_type end = std::min(list.find(',', start), list.size());
        if (end > start)
            types.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return types;
}

/// Seconds as given to "--process-seconds": a number from zero to a day.
std::optional<std::chrono::milliseconds> processingTimeOf(const std::string &text)
{
    std::size_t used = 0;
    double seconds = -1;
    try {
        seconds = std::stod(text, &used);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (used != text.size() || !(seconds >= 0) || seconds > 24 * 3600)
        return std::nullopt;
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

/// One line for each lecture the server finishes, so a run by hand shows when to look at it.
void reportProcessed(const tavoni::fakebackend::FakeTask &task)
{
    if (task.status == "completed")
        std::printf("fakebackend: lecture \"%s\" completed (%s)\n", task.title.c_str(), task.id.c_str());
    else
        std::printf("fakebackend: lecture \"%s\" %s: %s (%s)\n", task.title.c_str(), task.status.c_str(),
            task.failureMessage.value_or("").c_str(), task.id.c_str());
    std::fflush(stdout);
}

/// What the demo account recorded (consents, the survey, seen markers), told when the backend stops, so a run by
/// hand can be checked.
void reportDemoConsents(const tavoni::fakebackend::FakeAccountRoutes &account, const std::string &user)
{
    for (const tavoni::fakebackend::FakeConsentRecord &record : account.consentRecords(user))
        std::printf("fakebackend: demo consent %s version %s\n", record.type.c_str(), record.version.c_str());
    const std::optional<bool> age = account.ageConfirmed(user);
    std::printf("fakebackend: demo age_14_confirmed %s\n", age ? (*age ? "true" : "false") : "never sent");
    const std::optional<std::string> answer = account.surveyAnswer(user);
    std::printf("fakebackend: demo survey answer %s\n", answer ? answer->c_str() : "none");
    for (const tavoni::fakebackend::FakeSeenMarker &marker : account.seenMarkers(user))
        std::printf("fakebackend: demo seen %s %s\n", marker.marker.c_str(), marker.body.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    std::string faults;
    std::string seed;
    std::string oweConsent;
    std::string processSeconds = "8";
    if (const char *text = std::getenv("TAVONI_FAKE_PROCESS_SECONDS"); text && *text)
        processSeconds = text;
    if (const char *text = std::getenv("TAVONI_FAKE_FAULTS"))
        faults = text;
    if (const char *text = std::getenv("TAVONI_FAKE_FAULT_SEED"))
        seed = text;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--faults") {
            faults = argv[i + 1];
        } else if (option == "--fault-seed") {
            seed = argv[i + 1];
        } else if (option == "--owe-consent") {
            oweConsent = argv[i + 1];
        } else if (option == "--process-seconds") {
            processSeconds = argv[i + 1];
        } else {
            std::fprintf(stderr, "fakebackend: unknown option %s\n", argv[i]);
            return 2;
        }
    }

    tavoni::fakebackend::FakeCompositionOptions options;
    if (const char *password = std::getenv("TAVONI_DEMO_PASSWORD"); password && *password)
        options.demoPassword = password;
    options.owedConsents = owedConsents(oweConsent);
    const std::optional<std::chrono::milliseconds> processing = processingTimeOf(processSeconds);
    if (!processing) {
        std::fprintf(stderr, "fakebackend: cannot read the processing time \"%s\"\n", processSeconds.c_str());
        return 2;
    }
    options.processingTime = *processing;
    options.onProcessed = reportProcessed;
    try {
        options.faults = tavoni::fakebackend::FaultScenario::parse(faults, seed.empty() ? 1 : std::stoull(seed));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fakebackend: %s\n", e.what());
        return 2;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server threads start, so they inherit the mask and only sigwait below sees the signal.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    tavoni::fakebackend::FakeComposition fake(std::move(options));
    try {
        fake.backend.start(tavoni::fakebackend::appBackendPort());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fakebackend: %s\n", e.what());
        return 1;
    }
    std::printf("fakebackend: listening on %s\n", fake.backend.baseUrl().c_str());
    const tavoni::fakebackend::FakeAuthUser demo = fake.auth.demoUser();
    std::printf("fakebackend: authentication at %s, demo account %s, password %s\n", fake.auth.baseUrl().c_str(),
        demo.email.c_str(), demo.password.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    fake.backend.stop();
    reportDemoConsents(fake.account, demo.id);
    return 0;
}
