/*
 * Checks how one folder item of an API answer becomes a FolderRecord. Each JSON literal is parsed
 * by json() and handed to FolderRecord::fromJson; one test pins the defaults, the other the inputs
 * that throw ApiValidationException. An odd sort_order, is_default or updated_at is forgiven, an
 * odd id, name or category_id is not.
 */
#include "app/core/api_response_validator.h"
#include "app/services/api/library_records.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni {
namespace {

// Gives a map for an object and a list for anything else, so an array can be passed where a folder
// is expected. Unparsable text is reported, but the caller still goes on with an empty list.
QVariant json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_FALSE(document.isNull()) << text;
    return document.isObject() ? QVariant(document.object().toVariantMap())
                               : QVariant(document.array().toVariantList());
}

TEST(FolderRecordTest, aFolderIsReadByItsKeysAndOddOptionalFieldsTakeTheirDefaults)
{
    struct Case
    {
        const char *item;
        std::optional<QString> categoryId;
        // A fraction is dropped, so 2.9 reads as 2, but the string "3" is not converted and reads
        // as 0.
        qint64 sortOrder;
        bool isDefault;
        std::optional<QString> updatedAt;
    };
    const Case cases[] = {
        { R"({"id":"f1","name":"전공","category_id":"c1","sort_order":2,"is_default":true,)"
          R"("updated_at":"2026-03-01T00:00:00.5Z"})",
            QStringLiteral("c1"), 2, true, QStringLiteral("2026-03-01T00:00:00.5Z") },
        { R"({"id":"f1","name":"전공"})", std::nullopt, 0, false, std::nullopt },
        { R"({"id":"f1","name":"전공","category_id":null,"sort_order":null,"is_default":null,"updated_at":null})",
            std::nullopt, 0, false, std::nullopt },
        { R"({"id":"f1","name":"전공","sort_order":2.9})", std::nullopt, 2, false, std::nullopt },
        { R"({"id":"f1","name":"전공","sort_order":"3","is_default":"true","updated_at":5})", std::nullopt, 0, false,
            std::nullopt },
        { R"({"id":"f1","name":"전공","is_default":1})", std::nullopt, 0, false, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const FolderRecord folder = FolderRecord::fromJson(json(c.item));
        EXPECT_EQ(folder.id, QStringLiteral("f1"));
        EXPECT_EQ(folder.name, QStringLiteral("전공"));
        EXPECT_EQ(folder.categoryId, c.categoryId);
        EXPECT_EQ(folder.sortOrder, c.sortOrder);
        EXPECT_EQ(folder.isDefault, c.isDefault);
        EXPECT_EQ(folder.updatedAt, c.updatedAt);
    }
}

TEST(FolderRecordTest, aFolderWithoutATextIdAndNameOrWithAnOddCategoryIsNoFolder)
{
    // category_id may be missing or null, but a value that is present must be text, so 5 throws.
    for (const char *item : { R"({"id":7,"name":"전공"})", R"({"id":"f1"})", R"({"name":"전공"})",
             R"({"id":"f1","name":null})", R"({"id":"f1","name":"전공","category_id":5})", R"(["f1","전공"])" }) {
        SCOPED_TRACE(item);
        EXPECT_THROW(FolderRecord::fromJson(json(item)), ApiValidationException);
    }
}

} // namespace
} // namespace tavoni
