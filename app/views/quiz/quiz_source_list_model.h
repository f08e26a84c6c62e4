#pragma once

#include "app/views/quiz/quiz_collection_content.h"
#include "app/widgets/value_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The rows under "문제 출처", each under the role `source`. Rows are matched by kind and key, so a set that
/// finishes generating moves from the generating rows into the ready ones, and rows that stay keep their delegates.
class QuizSourceListModel : public ValueListModel<QuizSourceRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the quiz collection's model")

public:
    explicit QuizSourceListModel(QObject *parent = nullptr)
        : ValueListModel(QByteArrayLiteral("source"), parent)
    {
    }

    void apply(QList<QuizSourceRow> rows)
    {
        setRows(std::move(rows),
            [](const QuizSourceRow &a, const QuizSourceRow &b) { return a.kind == b.kind && a.key == b.key; });
    }
};

} // namespace tavoni
