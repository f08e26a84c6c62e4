#pragma once

#include "app/core/text/keep_all.h"
#include "app/widgets/inline_text.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// What a `KeepAllRichText` shows for its runs: their rich text with Korean words kept whole, the plain text a
/// screen reader gets, and the way back from a position in the shown text to the runs' own text.
class KeepAllRichTextSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::InlineText content READ content WRITE setContent NOTIFY contentChanged)
    /// False leaves the words unjoined (runs that arrive joined already); while a screen reader is on they are never
    /// joined, as it reads joiners out.
    Q_PROPERTY(bool joined READ joined WRITE setJoined NOTIFY contentChanged)
    /// The height of a line as a multiple of the font size; 0 keeps the font's own spacing.
    Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY contentChanged)
    Q_PROPERTY(QString richText READ richText NOTIFY contentChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY contentChanged)

public:
    explicit KeepAllRichTextSource(QObject *parent = nullptr);

    InlineText content() const { return m_content; }
    void setContent(const InlineText &content);
    bool joined() const { return m_joined; }
    void setJoined(bool joined);
    double lineHeight() const { return m_lineHeight; }
    void setLineHeight(double lineHeight);
    QString richText() const { return m_richText; }
    QString plainText() const { return m_plainText; }

    /// The offset in the runs' text of `shownOffset`, an offset in the shown text.
    Q_INVOKABLE int toSource(int shownOffset) const;

Q_SIGNALS:
    void contentChanged();

private:
    void rebuild();

    InlineText m_content;
    bool m_joined = true;
    double m_lineHeight = 0;
    KeepAllPositions m_positions;
    QString m_richText;
    QString m_plainText;
};

} // namespace tavoni
