/*
 * Exercises the typed readers that take fields out of a decoded server reply. Rows pair a JSON
 * text with a reader, and `givenReply` turns the text into a validator just before the read. One
 * table covers values that are converted or replaced by a fallback, the second covers the
 * exceptions of the required readers and their texts, and a last test reads well-typed values
 * directly.
 */
#include "app/core/api_response_validator.h"
#include "platform/time/iso8601.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using tavoni::ApiResponseValidator;
using tavoni::ApiValidationException;
using tavoni::time::Instant;
using Read = std::function<QVariant(const ApiResponseValidator &)>;

// A reply map decoded the way the client decodes bodies, so integers and floating-point numbers arrive as such.
ApiResponseValidator givenReply(const char *json, const char *context = "Task")
{
    // JSON that is not an object would become an empty map here, and a row using it would then
    // test missing fields instead.
    return ApiResponseValidator(QJsonDocument::fromJson(json).toVariant().toMap(), QString::fromUtf8(context));
}

// Wraps the microsecond count, so date readers fit the same `QVariant` comparison as the other
// readers.
QVariant micros(Instant t)
{
    return QVariant::fromValue(t.micros);
}

// No date becomes an invalid `QVariant`, which stays distinct from the epoch's count of 0.
QVariant micros(std::optional<Instant> t)
{
    return t ? micros(*t) : QVariant();
}

Instant instant(const char *iso)
{
    // Dereferenced unchecked, so pass only literals that `parseIso` accepts; a text such as
    // "2024-02-30T00:00:00Z" gives none.
    return *tavoni::time::parseIso(QString::fromLatin1(iso));
}

// One read of one reply; `name` is printed on a mismatch, since the rows share a single assertion.
struct ReadCase
{
    const char *name;
    const char *json;
    Read read;
    QVariant expected;
};

TEST(ApiResponseValidator, ReadersConvertCutAndClampNumbersAndFallBackWithoutFailing)
{
    // Each reader has its key built in, so a row's JSON must use that same key: "n" for integers
    // and `requireDouble`, "progress" for `optDouble`, "s" for texts and raw values, "at" for
    // dates. With another key the row would silently test a missing field.
    const auto requireInt = [](const ApiResponseValidator &v) { return QVariant(v.requireInt("n")); };
    const auto requireDouble = [](const ApiResponseValidator &v) { return QVariant(v.requireDouble("n")); };
    const auto optInt = [](const ApiResponseValidator &v) { return QVariant(v.optInt("n")); };
    const auto optDouble = [](const ApiResponseValidator &v) { return QVariant(v.optDouble("progress")); };
    const auto optString = [](const ApiResponseValidator &v) { return QVariant(v.optString("s")); };
    // The explicit fallback differs from the default empty text, so the null row shows that the
    // argument is really used.
    const auto optStringOr = [](const ApiResponseValidator &v) { return QVariant(v.optString("s", "없음")); };
    const auto optDate = [](const ApiResponseValidator &v) { return micros(v.optDateTime("at")); };
    const auto raw = [](const ApiResponseValidator &v) { return v["s"]; };

    // Integers drop the fraction towards zero (3.9 gives 3, -3.9 gives -3) and stop at the 64-bit
    // limit. `optDouble` is held between 0 and 1, so 1.7 gives 1.0 and -0.2 gives 0.0. Numbers
    // written as text are not converted: "3" gives 0. In the other direction `optString` does turn
    // numbers and booleans into text. 10:00 at +09:00 is 01:00 UTC, and a bare number is not taken
    // as a date.
    const ReadCase cases[] = {
        { "requireInt integer", R"({"n":3})", requireInt, qint64(3) },
        { "requireInt cuts 3.9", R"({"n":3.9})", requireInt, qint64(3) },
        { "requireInt cuts toward zero", R"({"n":-3.9})", requireInt, qint64(-3) },
        { "requireInt 3.0", R"({"n":3.0})", requireInt, qint64(3) },
        { "requireInt beyond 64 bits saturates", R"({"n":1e300})", requireInt, std::numeric_limits<qint64>::max() },
        { "requireDouble converts an integer", R"({"n":3})", requireDouble, 3.0 },
        { "requireDouble", R"({"n":2.5})", requireDouble, 2.5 },
        { "optInt of a numeric text", R"({"n":"3"})", optInt, qint64(0) },
        { "optInt cuts 3.9", R"({"n":3.9})", optInt, qint64(3) },
        { "optInt missing", "{}", optInt, qint64(0) },
        { "optDouble above 1", R"({"progress":1.7})", optDouble, 1.0 },
        { "optDouble negative", R"({"progress":-0.2})", optDouble, 0.0 },
        { "optDouble fraction", R"({"progress":0.25})", optDouble, 0.25 },
        { "optDouble integer 1", R"({"progress":1})", optDouble, 1.0 },
        { "optDouble numeric text", R"({"progress":"0.5"})", optDouble, 0.0 },
        { "optDouble null", R"({"progress":null})", optDouble, 0.0 },
        { "optString text", R"({"s":"강의"})", optString, "강의" },
        { "optString missing", "{}", optString, "" },
        { "optString null takes the fallback", R"({"s":null})", optStringOr, "없음" },
        { "optString integer", R"({"s":3})", optString, "3" },
        { "optString floating point", R"({"s":2.5})", optString, "2.5" },
        { "optString boolean", R"({"s":true})", optString, "true" },
        { "optDateTime", R"({"at":"2024-05-01T10:00:00+09:00"})", optDate, micros(instant("2024-05-01T01:00:00Z")) },
        { "optDateTime unparsable", R"({"at":"2024-02-30T00:00:00Z"})", optDate, QVariant() },
        { "optDateTime not a text", R"({"at":1714550400})", optDate, QVariant() },
        { "index raw value", R"({"s":[1]})", raw, QVariantList { qint64(1) } },
        { "index null is none", R"({"s":null})", raw, QVariant() },
        { "index missing is none", "{}", raw, QVariant() },
    };
    for (const auto &c : cases) {
        // No row expects an exception, so a reader that throws fails the test and leaves the later
        // rows unchecked.
        const QVariant got = c.read(givenReply(c.json));
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.toString().toStdString();
    }
}

TEST(ApiResponseValidator, FailureTextsNameTheRecordTheFieldAndWhatWasFound)
{
    // The two texts differ only where a date is present but cannot be parsed: `message` quotes the
    // value found, while `diagnosticMessage` leaves it out. This matters because the value is raw
    // reply content and may hold personal text. Type mismatches name just the expected and found
    // types, so both texts can be equal there.
    const struct
    {
        const char *name;
        const char *json;
        const char *context;
        Read read;
        // Full text, which may quote the reply's value.
        QString message;
        // Text without the reply's value; a row that expected the value here would undo that
        // separation.
        QString diagnosticMessage;
    } cases[] = {
        { "missing name", "{}", "Folder", [](const auto &v) { return QVariant(v.requireString("name")); },
            R"(Folder: 필수 필드 "name" 누락)", R"(Folder: 필수 필드 "name" 누락)" },
        { "null counts as missing", R"({"id":null})", "Task",
            [](const auto &v) { return QVariant(v.requireInt("id")); }, R"(Task: 필수 필드 "id" 누락)",
            R"(Task: 필수 필드 "id" 누락)" },
        { "string given an integer", R"({"id":7})", "Task",
            [](const auto &v) { return QVariant(v.requireString("id")); },
            R"(Task: "id" 타입 불일치 (expected: String, got: int))",
            R"(Task: "id" 타입 불일치 (expected: String, got: int))" },
        { "string given a map", R"({"id":{}})", "Task", [](const auto &v) { return QVariant(v.requireString("id")); },
            R"(Task: "id" 타입 불일치 (expected: String, got: Map))",
            R"(Task: "id" 타입 불일치 (expected: String, got: Map))" },
        { "int given a text", R"({"start":"3"})", "ScriptSegment",
            [](const auto &v) { return QVariant(v.requireInt("start")); },
            R"(ScriptSegment: "start" 타입 불일치 (expected: int, got: String))",
            R"(ScriptSegment: "start" 타입 불일치 (expected: int, got: String))" },
        { "int given a boolean", R"({"start":true})", "ScriptSegment",
            [](const auto &v) { return QVariant(v.requireInt("start")); },
            R"(ScriptSegment: "start" 타입 불일치 (expected: int, got: bool))",
            R"(ScriptSegment: "start" 타입 불일치 (expected: int, got: bool))" },
        { "double given a list", R"({"end":[1.5]})", "WordTimestamp",
            [](const auto &v) { return QVariant(v.requireDouble("end")); },
            R"(WordTimestamp: "end" 타입 불일치 (expected: num, got: List))",
            R"(WordTimestamp: "end" 타입 불일치 (expected: num, got: List))" },
        { "date that does not parse", R"({"created_at":"2024-13-01 홍길동"})", "Task",
            [](const auto &v) { return micros(v.requireDateTime("created_at")); },
            R"(Task: "created_at" 날짜 파싱 실패 (value: 2024-13-01 홍길동))", R"(Task: "created_at" 날짜 파싱 실패)" },
        { "date given a number", R"({"created_at":1714550400})", "Task",
            [](const auto &v) { return micros(v.requireDateTime("created_at")); },
            R"(Task: "created_at" 날짜 파싱 실패 (value: 1714550400))", R"(Task: "created_at" 날짜 파싱 실패)" },
        { "date missing", "{}", "Task", [](const auto &v) { return micros(v.requireDateTime("created_at")); },
            R"(Task: 필수 필드 "created_at" 누락)", R"(Task: 필수 필드 "created_at" 누락)" },
    };
    for (const auto &c : cases) {
        try {
            c.read(givenReply(c.json, c.context));
            // Reached only when the reader returned normally; without this line a row that fails
            // to throw would pass unnoticed.
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ApiValidationException &e) {
            // Only this exception type is caught. Another type leaves the loop and fails the whole
            // test.
            EXPECT_EQ(e.message(), c.message) << c.name;
            EXPECT_EQ(e.diagnosticMessage(), c.diagnosticMessage) << c.name;
            // `what()` carries the full message behind a fixed prefix, as UTF-8 bytes, so it has
            // to be decoded as UTF-8 for the Korean text to match.
            EXPECT_EQ(QString::fromUtf8(e.what()), "ApiValidationException: " + c.message) << c.name;
        }
    }
}

TEST(ApiResponseValidator, RequiredReadersReturnWellTypedValues)
{
    // The .250 fraction makes the date check fail if milliseconds are lost on the way, and the
    // context is the default of `givenReply`.
    const ApiResponseValidator v = givenReply(R"({"id":"t-1","created_at":"2024-05-01T10:00:00.250Z","n":4})");
    EXPECT_EQ(v.requireString("id"), QStringLiteral("t-1"));
    EXPECT_EQ(v.requireDateTime("created_at"), instant("2024-05-01T10:00:00.250Z"));
    EXPECT_EQ(v.requireInt("n"), 4);
    EXPECT_EQ(v.context(), QStringLiteral("Task"));
}

} // namespace
