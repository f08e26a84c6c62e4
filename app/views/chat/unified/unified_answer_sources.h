#pragma once

#include "app/models/chat/chat_missing_lecture.h"
#include "app/models/chat/chat_source.h"

#include <QList>
#include <QMetaType>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// What a unified answer drew on, handed from a bubble to its footer as one value.
struct UnifiedAnswerSources
{
    Q_GADGET
    QML_VALUE_TYPE(unifiedAnswerSources)
    Q_PROPERTY(int sourceCount READ sourceCount)
    Q_PROPERTY(int missingCount READ missingCount)

public:
    QList<ChatSource> sources;
    QList<ChatMissingLecture> missing;

    int sourceCount() const { return int(sources.size()); }
    int missingCount() const { return int(missing.size()); }

    friend bool operator==(const UnifiedAnswerSources &, const UnifiedAnswerSources &) = default;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::UnifiedAnswerSources)
