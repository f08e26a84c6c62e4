/*
 * Checks that Qt's own dialog and message box texts read Korean exactly as long as a
 * KoreanTranslations object lives, and that texts it does not know stay as they are.
 */
#include "host/korean_translations.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>

namespace tavoni::host {
namespace {

// Looks a text up by context and source as Qt's own dialogs do; translate returns the source
// itself when no installed translator knows it.
QString qtText(const char *context, const char *source)
{
    return QCoreApplication::translate(context, source);
}

TEST(KoreanTranslationsTest, QtsDialogAndMessageBoxTextsReadKoreanWhileInstalled)
{
    const struct
    {
        const char *context;
        const char *source;
        QString korean;
    } cases[] = {
        { "QPlatformTheme", "Cancel", QStringLiteral(u"취소") },
        { "QPlatformTheme", "Open", QStringLiteral(u"열기") },
        { "QPlatformTheme", "OK", QStringLiteral(u"확인") },
        { "FileDialog", "File name", QStringLiteral(u"파일 이름") },
        { "FileDialog", "Filter", QStringLiteral(u"파일 형식") },
    };
    // The optional lets the test end the object's life midway, with reset, and look at the same
    // texts again.
    std::optional<KoreanTranslations> translations;
    translations.emplace();
    ASSERT_TRUE(translations->catalogueLoaded()) << "Qt's Korean catalogue is installed with Qt";
    for (const auto &c : cases)
        EXPECT_EQ(qtText(c.context, c.source), c.korean) << c.context << " " << c.source;
    EXPECT_EQ(qtText("FileDialog", "Any other text"), QStringLiteral("Any other text"));

    translations.reset();
    for (const auto &c : cases)
        EXPECT_EQ(qtText(c.context, c.source), QString::fromLatin1(c.source)) << "gone with the object";
}

} // namespace
} // namespace tavoni::host
