#pragma once

#include "app/providers/script/result_load.h"
#include "platform/state/family.h"

#include <QString>
#include <QStringList>

namespace tavoni {

/// The two questions every lecture's chat offers after its own, and all a book's chat offers.
QStringList fixedChatPrompts();

/// A lecture's questions to start its chat with: its own, then the fixed two. Empty while loading.
class SuggestedQuestionsNotifier final : public ResultLoad<QStringList>
{
public:
    using ResultLoad::ResultLoad;

    QStringList questions() const { return value().value_or(QStringList()); }
};

/// By lecture id: the sample lecture's bundled list, else the lecture's stored result. Rebuilt when another account
/// signs in and when the lecture's result is written again.
extern const state::Family<SuggestedQuestionsNotifier, QString> suggestedQuestionsProvider;

} // namespace tavoni
