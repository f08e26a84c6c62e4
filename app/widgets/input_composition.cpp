/*
 * Commits the input method's pending composition inside a guard, and does nothing when the
 * application has no input method.
 */
#include "app/widgets/input_composition.h"

#include "platform/async/guard.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace tavoni {

void InputComposition::commit() const
{
    async::guard(QStringLiteral("[Input] "), [] {
        if (QInputMethod *method = QGuiApplication::inputMethod())
            method->commit();
    });
}

} // namespace tavoni
