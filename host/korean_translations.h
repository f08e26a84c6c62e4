#pragma once

#include <QTranslator>

namespace tavoni::host {

/// The few texts of Qt's file dialog that Qt's own Korean catalogue lacks (its "File name" and "Filter" labels).
class DialogLabelTranslator final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(
        const char *context, const char *sourceText, const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }
};

/// Qt's own texts in the app's language for as long as it lives: the buttons of the message boxes and of the file
/// dialog from Qt's Korean catalogue, and over it the dialog's labels the catalogue lacks. Made right after the
/// application object, before any window exists; a missing catalogue leaves Qt's English in place.
class KoreanTranslations
{
public:
    KoreanTranslations();
    ~KoreanTranslations();
    KoreanTranslations(const KoreanTranslations &) = delete;
    KoreanTranslations &operator=(const KoreanTranslations &) = delete;

    /// False when Qt's catalogue could not be loaded from Qt's translations folder.
    bool catalogueLoaded() const { return m_catalogueLoaded; }

private:
    QTranslator m_catalogue;
    DialogLabelTranslator m_labels;
    bool m_catalogueLoaded = false;
};

} // namespace tavoni::host
