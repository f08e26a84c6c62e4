#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// A tour step's text as the panel draws it: rich text in which each "{menu}" is the more-menu glyph in the icon
/// font, everything else escaped.
QString introTourRichText(const QString &text, const QString &menuGlyph, const QString &iconFamily);

/// The same text as a screen reader says it: each "{menu}" reads "더 보기".
QString introTourSpokenText(const QString &text);

/// A step's text for QML: set `text`, the more-menu `glyph` and the icon `family`; read `richText` and `spokenText`.
class IntroTourStepText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text MEMBER m_text NOTIFY inputsChanged)
    Q_PROPERTY(QString glyph MEMBER m_glyph NOTIFY inputsChanged)
    Q_PROPERTY(QString family MEMBER m_family NOTIFY inputsChanged)
    Q_PROPERTY(QString richText READ richText NOTIFY inputsChanged)
    Q_PROPERTY(QString spokenText READ spokenText NOTIFY inputsChanged)

public:
    using QObject::QObject;

    QString richText() const { return introTourRichText(m_text, m_glyph, m_family); }
    QString spokenText() const { return introTourSpokenText(m_text); }

Q_SIGNALS:
    void inputsChanged();

private:
    QString m_text;
    QString m_glyph;
    QString m_family;
};

} // namespace tavoni
