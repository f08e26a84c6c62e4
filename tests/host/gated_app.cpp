// A stand-in for libapp.so that is slow to load: loading waits until the file named by TAVONI_TEST_APP_GATE exists.
// Once started it tells each link the host pushes to it.

#include "platform/channels/method_channel.h"
#include "platform/embedding/app_context.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

// Runs while the host loads the library, as the static set-up of a large library would.
const bool gateOpened = [] {
    const char *gate = std::getenv("TAVONI_TEST_APP_GATE");
    for (int tries = 0; gate && ::access(gate, F_OK) != 0 && tries < 6000; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}();

} // namespace

extern "C" __attribute__((visibility("default"))) int tavoni_app_main(const TavoniAppContext *context)
{
    using namespace tavoni::channels;
    MethodChannel(*context->messenger, QStringLiteral("com.tavoni.app/app_links"))
        .setMethodCallHandler([](const MethodCall &call, MethodResult result) {
            if (call.method != QLatin1String("onLink")) {
                result.notImplemented();
                return;
            }
            std::fprintf(stderr, "gated app link: %s\n", qPrintable(call.arguments.toString().value_or(QString())));
            result.success();
        });
    return gateOpened ? 0 : 1;
}
