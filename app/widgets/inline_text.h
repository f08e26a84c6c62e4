#pragma once

#include "app/core/text/inline_run.h"

#include <QMetaType>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Runs of inline text handed from a model to the view that draws them.
class InlineText
{
    Q_GADGET
    QML_VALUE_TYPE(inlineText)

public:
    InlineText() = default;
    explicit InlineText(InlineRuns runs)
        : runs(std::move(runs))
    {
    }

    InlineRuns runs;

    bool operator==(const InlineText &) const = default;
};

} // namespace tavoni
