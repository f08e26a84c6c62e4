#include "app/services/api/sse_json_reader.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni {
namespace {

// Every line kind the reader must skip sits between the two events, with all three line ends and Korean text whose
// characters take three bytes each.
const QByteArray fixture = "event: accepted\r\n"
                           "data: {\"message_id\":\"m1\",\"question_id\":\"q1\",\"sources\":[]}\n"
                           "\n"
                           "id: 7\r"
                           ": keep-alive\r\n"
                           "data:{\"token\":\"no blank\"}\n"
                           "data: [DONE]\r"
                           "data: [1,2]\n"
                           "data: {\"token\":\"cut\n"
                           "retry: 10\n"
                           "data:    {\"token\":\"안녕하세요\",\"done\":true}   \r\n"
                           "data: {\"token\":\"끝\"}";

QList<QVariantMap> expected()
{
    return {
        QJsonDocument::fromJson(R"({"message_id":"m1","question_id":"q1","sources":[]})").object().toVariantMap(),
        QJsonDocument::fromJson(R"({"token":"안녕하세요","done":true})").object().toVariantMap(),
        QJsonDocument::fromJson(R"({"token":"끝"})").object().toVariantMap(),
    };
}

QList<QVariantMap> readInPieces(const QList<QByteArray> &pieces)
{
    SseJsonReader reader;
    QList<QVariantMap> events;
    for (const QByteArray &piece : pieces)
        reader.feed(piece, events);
    reader.finish(events);
    return events;
}

TEST(SseJsonReader, everySplitOfTheBodyYieldsTheSameEvents)
{
    EXPECT_EQ(readInPieces({ fixture }), expected());
    for (qsizetype at = 0; at <= fixture.size(); ++at) {
        for (qsizetype second = at; second <= fixture.size(); second += 7) {
            SCOPED_TRACE(testing::Message() << "split at " << at << " and " << second);
            ASSERT_EQ(readInPieces({ fixture.first(at), fixture.sliced(at, second - at), fixture.sliced(second) }),
                expected());
        }
    }
    QList<QByteArray> bytes;
    for (const char byte : fixture)
        bytes.append(QByteArray(1, byte));
    EXPECT_EQ(readInPieces(bytes), expected());
}

TEST(SseJsonReader, aCrEndingOneChunkAndAnLfOpeningTheNextEndOneLine)
{
    // Were the LF a line end of its own, it would end an empty line: harmless. The event after it shows that the
    // CR did end the first line and that nothing was lost or joined.
    EXPECT_EQ(readInPieces({ "data: {\"a\":1}\r", "\ndata: {\"b\":2}\r", "\r\n", "data: {\"c\":3}\n" }).size(), 3);
    EXPECT_EQ(readInPieces({ "data: {\"a\":1}\r", "data: {\"b\":2}" }).size(), 2);
}

TEST(SseJsonReader, unreadableBytesFailTheStream)
{
    const struct
    {
        const char *name;
        QList<QByteArray> pieces;
    } cases[] = {
        { "a byte that is never UTF-8", { "data: {\"token\":\"\xff\"}\n" } },
        { "a lone continuation byte across chunks", { "data: {\"token\":\"", "\x80\"}\n" } },
        { "the body ends inside a character", { "data: {\"token\":\"ok\"}\n\xea\xb0" } },
        { "a line past the bound", { "data: " + QByteArray(SseJsonReader::maxLineBytes, 'x') } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(readInPieces(c.pieces), SseStreamError);
    }
}

TEST(SseJsonReader, eventsBeforeABadByteInTheSameChunkStillArrive)
{
    SseJsonReader reader;
    QList<QVariantMap> events;
    EXPECT_THROW(reader.feed("data: {\"a\":1}\ndata: {\"b\":\"\xed\xa0\x80\"}\n", events), SseStreamError);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().value("a"), 1);
}

TEST(SseJsonReader, anEndlessLineFailsAsSoonAsItPassesTheBoundWhateverTheChunks)
{
    SseJsonReader reader;
    const QByteArray piece(64 * 1024, 'x');
    QList<QVariantMap> events;
    reader.feed("data: ", events);
    qsizetype fed = 6;
    try {
        while (fed <= SseJsonReader::maxLineBytes) {
            reader.feed(piece, events);
            fed += piece.size();
        }
        ADD_FAILURE() << "a line of " << fed << " bytes was kept";
    } catch (const SseStreamError &) {
        EXPECT_GT(fed + piece.size(), SseJsonReader::maxLineBytes);
    }

    // A line just at the bound is still read, counted in bytes of UTF-8 (three for each of these characters).
    SseJsonReader atBound;
    const QByteArray head = "data: {\"t\":\"";
    const QByteArray tail = "\"}";
    const qsizetype room = SseJsonReader::maxLineBytes - head.size() - tail.size();
    QByteArray line = head + QString(room / 3, QChar(0xAC00)).toUtf8() + QByteArray(room % 3, 'x') + tail;
    ASSERT_EQ(line.size(), SseJsonReader::maxLineBytes);
    atBound.feed(line + "\n", events);
    EXPECT_EQ(events.size(), 1);
}

} // namespace
} // namespace tavoni
