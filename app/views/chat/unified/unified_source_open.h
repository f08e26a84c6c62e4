#pragma once

#include "app/models/chat/chat_source.h"

#include <QString>

class QObject;

namespace tavoni {

namespace router {
class Router;
}
namespace state {
class Container;
}

/// Where a source of a unified answer opens: its lecture's screen at the book page, or at the note's section and
/// subtopic when it names them. The lecture id is one escaped path segment and the query values are escaped, so a
/// source can lead nowhere but to its own lecture. Empty for a source without a lecture.
QString unifiedSourceRoute(const ChatSource &source);

/// Opens a tapped source on `router`. A source whose lecture is gone does nothing; one whose lecture is no longer in
/// the loaded lecture list says so on behalf of `context` instead of opening an empty screen.
void openUnifiedSource(const QObject *context, state::Container &run, router::Router *router, const ChatSource &source);

} // namespace tavoni
