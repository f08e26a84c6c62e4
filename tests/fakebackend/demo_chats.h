#pragma once

#include "tests/fakebackend/fake_chat_routes.h"
#include "tests/fakebackend/fake_library_routes.h"

#include <string>

namespace tavoni::fakebackend {

/// Gives the completed lectures of `userId` a conversation each, two questions answered, and one unified
/// conversation; from then on unified answers cite those lectures as their sources. Call after the library is seeded.
void seedDemoChats(FakeChatRoutes &chats, const FakeLibraryRoutes &library, const std::string &userId);

} // namespace tavoni::fakebackend
