#pragma once

// The boundary between the host program and the app library. The host owns everything named here for the
// whole life of the process; the app only borrows it.

class QQmlEngine;
class QQuickWindow;

namespace tavoni::channels {
class Messenger;
}

extern "C" {

struct TavoniAppContext
{
    int argc;
    char **argv; // the host's command line, unchanged
    tavoni::channels::Messenger *messenger; // the app's end of the messenger
    QQmlEngine *engine; // created by the host
    QQuickWindow *window; // the app puts its root item into contentItem()
};

/// Exported by libapp.so. Returns 0 when start-up was scheduled; it returns at once and start-up continues
/// on the event loop.
int tavoni_app_main(const TavoniAppContext *context);

using TavoniAppMainFn = int (*)(const TavoniAppContext *);
}

inline constexpr const char *kTavoniAppEntryPoint = "tavoni_app_main";
