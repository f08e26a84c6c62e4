/*
 * Provides the all-chats summary for the whole run as a list that never loads; its three answers
 * are constant, so nothing here emits changed().
 */
#include "app/services/chat/all_chats_summary.h"

namespace tavoni {

namespace {

class NeverLoadedChats final : public AllChatsSummary
{
public:
    bool loaded() const override { return false; }
    int itemCount() const override { return 0; }
    bool hasMore() const override { return false; }
};

} // namespace

const state::Provider<AllChatsSummary> allChatsSummaryProvider { QStringLiteral("allChatsSummary"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new NeverLoadedChats; } };

} // namespace tavoni
