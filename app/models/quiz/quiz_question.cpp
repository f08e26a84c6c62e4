/*
 * Reads, copies and writes a quiz question in two JSON shapes. quizQuestionFromServer takes the
 * server's shape leniently, turns odd values into text and works out the correct choice from the
 * answer letter. toJsonText writes the local form and fromJson reads it back, where the choice is
 * already stored as an index and is not derived again. The small readers at the top hold the
 * difference: optionalText drops a value that is no text, while textOf converts it.
 */
#include "app/models/quiz/quiz_question.h"

#include "app/core/format_error.h"
#include "app/core/json_body.h"
#include "app/core/json_value.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni {

namespace {

// Accepts only numbers that count as integers; the readers check with it before they call
// toInteger.
bool isInteger(const QJsonValue &value)
{
    return isJsonInteger(value.toVariant());
}

/// The item number when it is an integer of 1 or more.
std::optional<qint64> itemNoOf(const QJsonValue &value)
{
    // Zero and negative numbers are dropped because WrongAnswer::questionIndexOf subtracts 1 from
    // a kept number, and the result must not fall below 0.
    if (!isInteger(value) || value.toInteger() < 1)
        return std::nullopt;
    return value.toInteger();
}

// Used for the local form, where a number or a list in place of a text counts as no value.
std::optional<QString> optionalText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

/// A server value as text: nothing for absent or null, a text as it stands, anything else as JSON writes it.
std::optional<QString> textOf(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    return jsonText(value.toVariant());
}

// Maps the server's answer to an option index. For "multiple" with four options, " b " becomes "B"
// and gives 1, while "E" gives 4, which is out of range, so the result is none. For "ox" the
// options are not looked at. No result makes isSelfGraded hand such a question to the user.
std::optional<qint64> correctChoice(const QString &type, const std::optional<QString> &answer, qsizetype optionCount)
{
    if (!answer)
        return std::nullopt;
    const QString letter = answer->trimmed().toUpper();
    if (type == u"multiple") {
        if (letter.size() != 1)
            return std::nullopt;
        // The difference is a signed int, so a character before "A" goes negative and is caught
        // below: "1" gives 49 - 65 = -16.
        const int index = letter.at(0).unicode() - u'A';
        if (index < 0 || index >= optionCount)
            return std::nullopt;
        return index;
    }
    if (type == u"ox") {
        if (letter == u"O")
            return 0;
        if (letter == u"X")
            return 1;
    }
    return std::nullopt;
}

// Keeps the member in the output with an explicit null when there is no text.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

QuizQuestion QuizQuestion::copyWithAttempt(bool correct, const QString &userAnswer) const
{
    // The answer is stored as given, so even an empty one leaves lastAnswer with a value.
    QuizQuestion copy = *this;
    copy.lastCorrect = correct;
    copy.lastAnswer = userAnswer;
    return copy;
}

QJsonObject QuizQuestion::toJson() const
{
    // Goes through the text so that both forms share one definition. QJsonObject sorts its keys,
    // so a caller that depends on the written order needs toJsonText.
    return QJsonDocument::fromJson(toJsonText()).object();
}

QByteArray QuizQuestion::toJsonText() const
{
    // Member order is what other clients of the local form read, so it is kept as written here.
    const auto nullable = [](bool present, const QJsonValue &value) { return present ? value : QJsonValue(); };
    JsonBody body = JsonBody::object({
        { QStringLiteral("id"), id },
        { QStringLiteral("type"), type },
        { QStringLiteral("question"), question },
        { QStringLiteral("options"),
            JsonBody(nullable(options.has_value(), QJsonArray::fromStringList(options.value_or(QStringList())))) },
        { QStringLiteral("correctAnswer"), JsonBody(nullable(correctAnswer.has_value(), correctAnswer.value_or(0))) },
        { QStringLiteral("answer"), JsonBody(orNull(answer)) },
        { QStringLiteral("explanation"), explanation },
    });
    // These members are left out when empty, and fromJson reads a missing one as none, so an
    // absent value survives writing and reading back.
    if (itemNo)
        body.insert(QStringLiteral("item_no"), *itemNo);
    if (sourceSubtopic)
        body.insert(QStringLiteral("source_subtopic"), *sourceSubtopic);
    if (sourceMajor)
        body.insert(QStringLiteral("source_major"), *sourceMajor);
    if (lastCorrect)
        body.insert(QStringLiteral("last_correct"), *lastCorrect);
    if (lastAnswer)
        body.insert(QStringLiteral("last_answer"), *lastAnswer);
    return body.toJson();
}

QuizQuestion QuizQuestion::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw FormatError(QStringLiteral("문항이 객체가 아니다"));
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue type = object.value(QStringLiteral("type"));
    const QJsonValue question = object.value(QStringLiteral("question"));
    // The three required members are checked before the question is filled; the members read after
    // them are optional, though options of a wrong type still throw.
    if (!isInteger(id))
        throw FormatError(QStringLiteral("문항 id가 정수가 아니다"));
    if (!type.isString() || !question.isString())
        throw FormatError(QStringLiteral("문항 type이나 question이 문자열이 아니다"));
    QuizQuestion read;
    read.id = id.toInteger();
    read.type = type.toString();
    read.question = question.toString();
    const QJsonValue options = object.value(QStringLiteral("options"));
    if (options.isArray()) {
        QStringList texts;
        // An option that is no text becomes an empty one and is not skipped, which keeps the later
        // options at the index correctAnswer refers to.
        for (const QJsonValue &option : options.toArray())
            texts.append(option.toString());
        read.options = texts;
    } else if (!options.isUndefined() && !options.isNull()) {
        throw FormatError(QStringLiteral("문항 options가 목록이 아니다"));
    }
    // The second spelling is tried only when the first is missing or null. A "correctAnswer" of
    // another type, such as a text, leaves the choice empty without looking further. The index is
    // not checked against the number of options.
    QJsonValue correct = object.value(QStringLiteral("correctAnswer"));
    if (correct.isUndefined() || correct.isNull())
        correct = object.value(QStringLiteral("correct_answer"));
    if (isInteger(correct))
        read.correctAnswer = correct.toInteger();
    read.answer = optionalText(object.value(QStringLiteral("answer")));
    read.explanation = object.value(QStringLiteral("explanation")).toString();
    read.itemNo = itemNoOf(object.value(QStringLiteral("item_no")));
    read.sourceSubtopic = optionalText(object.value(QStringLiteral("source_subtopic")));
    read.sourceMajor = optionalText(object.value(QStringLiteral("source_major")));
    const QJsonValue lastCorrect = object.value(QStringLiteral("last_correct"));
    // Anything but a boolean reads as never answered here, whereas the server reader throws for
    // it.
    if (lastCorrect.isBool())
        read.lastCorrect = lastCorrect.toBool();
    read.lastAnswer = optionalText(object.value(QStringLiteral("last_answer")));
    return read;
}

QuizQuestion quizQuestionFromServer(const QJsonValue &item, const QString &setType)
{
    if (!item.isObject())
        throw FormatError(QStringLiteral("문항이 객체가 아니다"));
    const QJsonObject object = item.toObject();
    QuizQuestion read;
    // An item's own type wins over the set's, so a set may hold questions of another kind, and the
    // choice below is worked out for the item's kind.
    read.type = textOf(object.value(QStringLiteral("type"))).value_or(setType);
    read.answer = textOf(object.value(QStringLiteral("answer")));
    const QJsonValue options = object.value(QStringLiteral("options"));
    if (options.isArray()) {
        QStringList texts;
        // A null option keeps its place as the text "null"; skipping it would shift the later
        // options against the answer letters.
        for (const QJsonValue &option : options.toArray())
            texts.append(textOf(option).value_or(QStringLiteral("null")));
        read.options = texts;
    }
    const QJsonValue id = object.value(QStringLiteral("id"));
    read.id = isInteger(id) ? id.toInteger() : 0;
    read.itemNo = itemNoOf(object.value(QStringLiteral("item_no")));
    const QJsonValue attempt = object.value(QStringLiteral("attempt"));
    // Needs type, answer and options, so it must stay below the lines that read them. Without
    // options the count is 0 and no letter of a "multiple" question fits.
    read.correctAnswer = correctChoice(read.type, read.answer, read.options ? read.options->size() : 0);
    read.question = textOf(object.value(QStringLiteral("question"))).value_or(QString());
    read.explanation = textOf(object.value(QStringLiteral("explanation"))).value_or(QString());
    read.sourceSubtopic = textOf(object.value(QStringLiteral("source_subtopic")));
    read.sourceMajor = textOf(object.value(QStringLiteral("source_major")));
    // An attempt that is missing or no object means no attempt. Inside one, a missing or null
    // "is_correct" is accepted and the user's answer is still read.
    if (attempt.isObject()) {
        const QJsonValue correct = attempt.toObject().value(QStringLiteral("is_correct"));
        if (correct.isBool())
            read.lastCorrect = correct.toBool();
        else if (!correct.isUndefined() && !correct.isNull())
            throw FormatError(QStringLiteral("attempt.is_correct가 참거짓이 아니다"));
        read.lastAnswer = textOf(attempt.toObject().value(QStringLiteral("user_answer")));
    }
    return read;
}

} // namespace tavoni
