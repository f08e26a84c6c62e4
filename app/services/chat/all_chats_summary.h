#pragma once

#include "platform/state/provider.h"

#include <QObject>

namespace tavoni {

/// What the sidebar shows of the list of all chats: whether its first page came, how many chats it holds and
/// whether the server has more pages.
class AllChatsSummary : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The first page of the list arrived.
    virtual bool loaded() const = 0;
    /// The chats the list shows now: new local ones and the server's pages so far.
    virtual int itemCount() const = 0;
    /// The server holds more pages than the list has read.
    virtual bool hasMore() const = 0;

Q_SIGNALS:
    /// Any of the three changed.
    void changed();
};

/// The list of all chats of the run. Until chats are read from the server it is a list that never loads, so the
/// sidebar shows no chat count.
extern const state::Provider<AllChatsSummary> allChatsSummaryProvider;

} // namespace tavoni
