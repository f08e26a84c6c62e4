/*
 * Checks the model behind the recording input dialog without drawing it. Each `DesktopInputChoice`
 * is built over a list of sources, is changed through its choose and set calls, and is then read
 * back as entries, visible parts, selected rows and the input it would answer with. The model
 * remembers picks that the current kind does not show, so many cases turn on the order of steps.
 * The expected texts are the Korean labels the selectors show.
 */
#include "app/views/recording/desktop_input_choice.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tavoni {
namespace {

using Step = std::function<void(DesktopInputChoice &)>;

// Reads the display text of column 0 in row order, so a comparison checks both the content and the
// order of the entries.
QStringList entriesOf(QAbstractItemModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

/// Two microphones, three windows of which two belong to one process, and the computer's sound.
DesktopRecordingSources everySource()
{
    // The two windows of process 4242 stand apart with another between them, so a lookup by
    // process must find the first row and not merely a neighbour. The title with markup and an
    // ampersand shows whether titles are passed on unaltered.
    return {
        { { QStringLiteral("mic-usb"), QStringLiteral("USB 마이크") },
            { QStringLiteral("mic-headset"), QStringLiteral("헤드셋") } },
        { { 4242, QStringLiteral("강의 - 브라우저") }, { 77, QStringLiteral("<b>회의</b> & 노트") },
            { 4242, QStringLiteral("두 번째 창") } },
        true,
    };
}

DesktopRecordingInput inputOf(const char *kind, std::optional<std::int64_t> processId,
    std::optional<QString> microphoneId, bool includeMicrophone, const QString &label)
{
    // Filled by position, so the arguments follow the field order of `DesktopRecordingInput`:
    // kind, process, microphone, mixing, label.
    return { QString::fromLatin1(kind), processId, std::move(microphoneId), includeMicrophone, label };
}

TEST(DesktopInputChoice, OffersOnlyWhatTheHostListsInItsOrder)
{
    DesktopInputChoice everything(everySource());
    EXPECT_EQ(entriesOf(everything.kindEntries()),
        (QStringList {
            QStringLiteral("마이크"), QStringLiteral("선택한 앱 소리"), QStringLiteral("컴퓨터 전체 소리") }));
    // Windows are listed one by one even when they share a process; the second window of 4242
    // keeps its own row.
    EXPECT_EQ(entriesOf(everything.applicationEntries()),
        (QStringList {
            QStringLiteral("강의 - 브라우저"), QStringLiteral("<b>회의</b> & 노트"), QStringLiteral("두 번째 창") }));
    // The default microphone is put ahead of the host's list, so an entry's row is one more than
    // its index there: row 1 is the host's microphone 0.
    EXPECT_EQ(entriesOf(everything.microphoneEntries()),
        (QStringList { QStringLiteral("시스템 기본 마이크"), QStringLiteral("USB 마이크"), QStringLiteral("헤드셋") }));

    DesktopRecordingSources systemOnly = everySource();
    systemOnly.applications.clear();
    // The temporary model lives until the whole comparison is done, and `entriesOf` returns copies
    // of the texts, so nothing refers to it afterwards. Without applications, the computer's sound
    // moves up to row 1.
    EXPECT_EQ(entriesOf(DesktopInputChoice(systemOnly).kindEntries()),
        (QStringList { QStringLiteral("마이크"), QStringLiteral("컴퓨터 전체 소리") }));

    DesktopRecordingSources appsOnly = everySource();
    appsOnly.supportsSystemAudio = false;
    DesktopInputChoice apps(appsOnly);
    EXPECT_EQ(
        entriesOf(apps.kindEntries()), (QStringList { QStringLiteral("마이크"), QStringLiteral("선택한 앱 소리") }));
    // Row 2 is the computer's sound only when all three kinds are offered. Here the list ends at
    // row 1, so the call must leave the kind as it was.
    apps.chooseKind(2);
    EXPECT_EQ(apps.kind(), u"microphone") << "no entry stands behind the third place";
}

TEST(DesktopInputChoice, WithNothingButMicrophonesOnlyTheMicrophoneCanBeChosen)
{
    // Just the first member is given, so the application list is empty and system sound stays off.
    DesktopInputChoice choice(DesktopRecordingSources { { { QStringLiteral("mic-usb"), QStringLiteral("USB") } } });
    EXPECT_EQ(entriesOf(choice.kindEntries()), QStringList { QStringLiteral("마이크") });
    // Rows 1 and 2 lie past the single entry and -1 is what a selector with no selection reports;
    // none of them may change the kind.
    for (int index : { 1, 2, -1 })
        choice.chooseKind(index);
    EXPECT_EQ(choice.kind(), u"microphone");
    EXPECT_FALSE(choice.showsApplications());
    EXPECT_FALSE(choice.showsIncludeMicrophone());
    EXPECT_TRUE(choice.showsMicrophones());
    // The label names the kind of input, not the device, and the default microphone is sent as no
    // id at all.
    EXPECT_EQ(choice.chosenInput(), inputOf("microphone", std::nullopt, std::nullopt, false, QStringLiteral("마이크")));
}

// Each case starts from a new dialog over every source; kind entries: 0 마이크, 1 선택한 앱 소리, 2 컴퓨터 전체 소리;
// microphone entries: 0 default, 1 USB, 2 headset; applications: 0 = 4242, 1 = 77, 2 = 4242 again.
TEST(DesktopInputChoice, ShowsAndAnswersWhatTheStepsChose)
{
    // The parts of the dialog that should be visible once the steps are done, in the order the
    // braces in the cases give them.
    struct Shown
    {
        bool applications;
        bool includeMicrophone;
        bool microphones;
        bool systemNote;
    };
    // `steps` run in order on a fresh model. An empty `answer` means the dialog has nothing it
    // could be confirmed with yet.
    struct Case
    {
        const char *name;
        QList<Step> steps;
        Shown shown;
        std::optional<DesktopRecordingInput> answer;
    };
    // These rows hold because `everySource` offers all three kinds; with fewer sources the same
    // row could mean another kind.
    const Step app = [](DesktopInputChoice &c) { c.chooseKind(1); };
    const Step system = [](DesktopInputChoice &c) { c.chooseKind(2); };
    const Step microphone = [](DesktopInputChoice &c) { c.chooseKind(0); };
    // The index is captured by value, since the step runs long after this helper has returned.
    const auto pickApp = [](int index) { return Step([index](DesktopInputChoice &c) { c.chooseApplication(index); }); };
    const auto pickMic = [](int index) { return Step([index](DesktopInputChoice &c) { c.chooseMicrophone(index); }); };
    const auto mix = [](bool on) { return Step([on](DesktopInputChoice &c) { c.setIncludeMicrophone(on); }); };
    const QString system_ = QStringLiteral("컴퓨터 전체 소리");
    const QString mic_ = QStringLiteral("마이크");

    // Two cases show what is remembered. System, mix on, microphone row 2, mix off: the microphone
    // selector is hidden again, yet "mic-headset" is still sent, with mixing false. Application
    // row 0, mix on, then microphone: process 4242 stays in the answer, while mixing is reported
    // as false and the label becomes that of the microphone kind. Picking row 2 gives process 4242
    // too, so its label comes from row 0, the first window of that process.
    const Case cases[] = {
        { "as it opens", {}, { false, false, true, false },
            inputOf("microphone", std::nullopt, std::nullopt, false, mic_) },
        { "application kind with nothing picked", { app }, { true, true, false, false }, std::nullopt },
        { "a picked application is labelled with its title as it stands", { app, pickApp(1) },
            { true, true, false, false },
            inputOf("application", 77, std::nullopt, false, QStringLiteral("<b>회의</b> & 노트")) },
        { "a second window of a process is labelled as the process's first", { app, pickApp(2) },
            { true, true, false, false },
            inputOf("application", 4242, std::nullopt, false, QStringLiteral("강의 - 브라우저")) },
        { "an out-of-range application picks nothing", { app, pickApp(3), pickApp(-1) }, { true, true, false, false },
            std::nullopt },
        { "system sound mixed with the default microphone", { system, mix(true) }, { false, true, true, true },
            inputOf("system", std::nullopt, std::nullopt, true, system_) },
        { "the default microphone entry names no microphone", { pickMic(1), pickMic(0) }, { false, false, true, false },
            inputOf("microphone", std::nullopt, std::nullopt, false, mic_) },
        { "a microphone of the list", { pickMic(2) }, { false, false, true, false },
            inputOf("microphone", std::nullopt, QStringLiteral("mic-headset"), false, mic_) },
        { "an application picked before survives a trip to the microphone", { app, pickApp(1), microphone, app },
            { true, true, false, false },
            inputOf("application", 77, std::nullopt, false, QStringLiteral("<b>회의</b> & 노트")) },
        { "the microphone kind never mixes, and still carries the application",
            { app, pickApp(0), mix(true), microphone }, { false, false, true, false },
            inputOf("microphone", 4242, std::nullopt, false, mic_) },
        { "a microphone picked while mixing is sent after mixing is switched off",
            { system, mix(true), pickMic(2), mix(false) }, { false, true, false, true },
            inputOf("system", std::nullopt, QStringLiteral("mic-headset"), false, system_) },
        { "an out-of-range microphone keeps the one chosen", { pickMic(1), pickMic(3), pickMic(-1) },
            { false, false, true, false },
            inputOf("microphone", std::nullopt, QStringLiteral("mic-usb"), false, mic_) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, as picks persist across changes of kind and would leak into
        // the next case.
        DesktopInputChoice choice(everySource());
        for (const Step &step : c.steps)
            step(choice);
        EXPECT_EQ(choice.showsApplications(), c.shown.applications);
        EXPECT_EQ(choice.showsIncludeMicrophone(), c.shown.includeMicrophone);
        EXPECT_EQ(choice.showsMicrophones(), c.shown.microphones);
        EXPECT_EQ(choice.showsSystemNote(), c.shown.systemNote);
        // Three views of one fact must agree: whether confirming is possible, the typed input, and
        // the variant handed out by `answer`, which is invalid when there is no input.
        EXPECT_EQ(choice.canChoose(), c.answer.has_value());
        EXPECT_EQ(choice.chosenInput(), c.answer);
        EXPECT_EQ(choice.answer().isValid(), c.answer.has_value());
    }
}

TEST(DesktopInputChoice, SelectorsShowTheChosenEntries)
{
    DesktopInputChoice choice(everySource());
    EXPECT_EQ(choice.kindIndex(), 0);
    // No application is preselected, unlike the kind and the microphone, which both start on row
    // 0. That is why the application kind has no answer until a pick is made.
    EXPECT_EQ(choice.applicationIndex(), -1) << "the selector shows its hint";
    EXPECT_EQ(choice.microphoneIndex(), 0) << "the default microphone";

    int changes = 0;
    QObject::connect(&choice, &DesktopInputChoice::changed, [&changes] { ++changes; });
    // Each of the four calls alters a different value from its starting state, so four signals are
    // expected. The application is picked while the kind is system sound, and the pick is still
    // taken.
    choice.chooseKind(2);
    choice.chooseApplication(2);
    choice.chooseMicrophone(2);
    choice.setIncludeMicrophone(true);
    EXPECT_EQ(changes, 4) << "every change redraws the dialog";
    EXPECT_EQ(choice.kindIndex(), 2);
    // Row 2 was chosen but row 0 is reported, because both stand for process 4242 and the first
    // match is shown.
    EXPECT_EQ(choice.applicationIndex(), 0) << "the process's first window";
    EXPECT_EQ(choice.microphoneIndex(), 2);
    EXPECT_TRUE(choice.includeMicrophone());
}

} // namespace
} // namespace tavoni
