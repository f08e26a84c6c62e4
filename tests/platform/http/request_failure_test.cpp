/*
 * Checks how a failed HTTP request is reported: header lookup that ignores case, the empty answers
 * given when no response arrived, and the text form. Each test builds its Headers or
 * RequestFailure in memory and reads it back through the accessors, so no network is involved.
 */
#include "platform/http/request_failure.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

using tavoni::http::Headers;
using tavoni::http::RequestFailure;
using tavoni::http::Response;

TEST(Headers, NamesCompareCaseInsensitivelyAndARepeatedHeaderHasNoSingleValue)
{
    const Headers headers { { QStringLiteral("Retry-After"), QStringLiteral("12") },
        { QStringLiteral("set-cookie"), QStringLiteral("a=1") },
        { QStringLiteral("Set-Cookie"), QStringLiteral("b=2") } };

    EXPECT_EQ(headers.value(u"retry-after"), QStringLiteral("12"));
    EXPECT_EQ(headers.value(u"RETRY-AFTER"), QStringLiteral("12"));
    // A name that occurs twice gives nullopt, the same answer as a missing one; values() is the
    // call that returns both entries, in the order they were given.
    EXPECT_EQ(headers.value(u"set-cookie"), std::nullopt);
    EXPECT_EQ(headers.values(u"SET-COOKIE"), (QStringList { QStringLiteral("a=1"), QStringLiteral("b=2") }));
    EXPECT_EQ(headers.value(u"x-missing"), std::nullopt);
    EXPECT_FALSE(headers.contains(u"x-missing"));
}

TEST(RequestFailure, WithoutAResponseThereIsNoStatusBodyOrHeader)
{
    const RequestFailure failure(RequestFailure::Kind::ConnectionError, QStringLiteral("connection refused"));

    EXPECT_FALSE(failure.hasResponse());
    EXPECT_EQ(failure.status(), 0);
    EXPECT_FALSE(failure.body().isValid());
    EXPECT_TRUE(failure.headers().entries().isEmpty());
}

TEST(RequestFailure, AJsonObjectBodyIsReadAsAMap)
{
    const QJsonObject object { { QStringLiteral("retry_after_seconds"), 30 } };
    const RequestFailure failure(RequestFailure::Kind::BadResponse, {}, Response { 503, QVariant(object), {} });

    // The QVariant went in holding a QJsonObject, so this type check proves a conversion took
    // place. It is an ASSERT because the lookup below means nothing for another type.
    ASSERT_EQ(failure.body().typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(failure.body().toMap().value(QStringLiteral("retry_after_seconds")).toInt(), 30);
}

TEST(RequestFailure, ItsTextNeverCarriesHeadersOrBody)
{
    const RequestFailure failure(RequestFailure::Kind::BadResponse, QStringLiteral("server error"),
        Response { 500, QVariantMap { { QStringLiteral("access_token"), QStringLiteral("body-secret") } },
            Headers { { QStringLiteral("Authorization"), QStringLiteral("Bearer header-secret") } } });

    const QString text = failure.toString();
    EXPECT_EQ(text, QStringLiteral("RequestFailure(badResponse, HTTP 500): server error"));
    // what() has to match toString(), so code that logs only the exception text leaves out the
    // token and the header too.
    EXPECT_EQ(QString::fromUtf8(failure.what()), text);
}

} // namespace
