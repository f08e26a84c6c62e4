#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The kit's hold on the syllable an input method is still composing in the focused field. The kit's controls take
/// no focus, so a click on them would leave that syllable in composition while the action reads the field's text;
/// they end it first.
class InputComposition : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// Commits what the input method composes into the field that has the focus; nothing when none composes.
    Q_INVOKABLE void commit() const;
};

} // namespace tavoni
