#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// A tour step's text as the panel draws it: rich text in which each "{menu}" is the more-menu glyph in the icon
/// font and in `iconColor` (darker than the text around it, as the menu's icon stands on the screen), everything
/// else escaped.
QString introTourRichText(
    const QString &text, const QString &menuGlyph, const QString &iconFamily, const QColor &iconColor);

/// The same text as a screen reader says it: each "{menu}" reads "더 보기".
QString introTourSpokenText(const QString &text);

/// A step's text for QML: set `text`, the more-menu `glyph`, the icon `family` and its `iconColor`; read `richText`
/// and `spokenText`.
class IntroTourStepText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text MEMBER m_text NOTIFY inputsChanged)
    Q_PROPERTY(QString glyph MEMBER m_glyph NOTIFY inputsChanged)
    Q_PROPERTY(QString family MEMBER m_family NOTIFY inputsChanged)
    Q_PROPERTY(QColor iconColor MEMBER m_iconColor NOTIFY inputsChanged)
    Q_PROPERTY(QString richText READ richText NOTIFY inputsChanged)
    Q_PROPERTY(QString spokenText READ spokenText NOTIFY inputsChanged)

public:
    using QObject::QObject;

    QString richText() const { return introTourRichText(m_text, m_glyph, m_family, m_iconColor); }
    QString spokenText() const { return introTourSpokenText(m_text); }

Q_SIGNALS:
    void inputsChanged();

private:
    QString m_text;
    QString m_glyph;
    QString m_family;
    QColor m_iconColor;
};

} // namespace tavoni
