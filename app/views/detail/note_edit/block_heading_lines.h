#pragma once

#include "app/widgets/text_edit_formatter.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Keeps a note field from gaining heading lines: an edit (typed or pasted) that leaves more lines starting with
/// "## ", "##" and a tab, or "### " than `allowed` is refused whole, and `refused` is told. Lines the field started
/// with (inside a code fence, say) may stay; fences play no part in the count.
class BlockHeadingLines : public tavoni::TextEditFormatter
{
    Q_OBJECT
    QML_ELEMENT
    /// How many heading-like lines the field may hold: as many as its starting text has.
    Q_PROPERTY(int allowed READ allowed WRITE setAllowed NOTIFY allowedChanged)

public:
    using TextEditFormatter::TextEditFormatter;

    /// The lines of `text` that would read as a major or sub heading; any line terminator starts a line.
    static int count(const QString &text);

    int allowed() const { return m_allowed; }
    void setAllowed(int allowed);

    TextEditValue formatEditUpdate(const TextEditValue &old, const TextEditValue &updated) const override;

Q_SIGNALS:
    void allowedChanged();
    /// An edit was refused; the field keeps what it held.
    void refused() const;

private:
    int m_allowed = 0;
};

} // namespace tavoni
