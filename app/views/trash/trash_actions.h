#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace tavoni {

/// What the trash screen does to its items. Each completes once the server took it and throws when it did not;
/// the lists follow through their own providers.
class TrashActions
{
public:
    virtual ~TrashActions() = default;
    virtual QCoro::Task<void> restoreLecture(QString lectureId) = 0;
    virtual QCoro::Task<void> deleteLecture(QString lectureId) = 0;
    virtual QCoro::Task<void> restoreChat(QString conversationId) = 0;
    virtual QCoro::Task<void> purgeChat(QString conversationId) = 0;
};

/// Served from the run's trash notifier and chat state; tests lend their own.
extern const state::ServiceProvider<TrashActions> trashActionsProvider;

} // namespace tavoni
