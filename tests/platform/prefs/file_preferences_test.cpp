/*
 * Checks a store that keeps typed preferences in one JSON file inside a data folder. Many tests
 * write through one FilePreferences and read through a second one on the same folder, which shows
 * what reached the disk and not just what the first holds in memory. Others put bytes in place
 * before the store is built, because its constructor reads the file and sets a damaged one aside.
 * The fixture collects log lines in m_log and fixes the clock, so tests can count messages and
 * predict the names of files set aside.
 */
#include "platform/prefs/file_preferences.h"
#include "tests/doubles/manual_clock.h"

#include "platform/log/log.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace tavoni::prefs;
using tavoni::time::Instant;

constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

class FilePreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tavoni::log::setSink([this](const QString &line) { m_log << line; });
        tavoni::time::setClock(&m_clock);
    }
    // The sink captures this fixture and the clock is one of its members. Both must be unhooked
    // before the fixture is destroyed, or later code would reach into a dead object.
    void TearDown() override
    {
        tavoni::log::setSink({});
        tavoni::time::setClock(nullptr);
    }

    QString root() const { return m_dir.path(); }
    QString storeFile() const { return m_dir.filePath(QStringLiteral("tavoni_prefs.json")); }

    // Call this before building the store under test, as the file is read on construction. An
    // existing file is overwritten.
    void givenFile(const QByteArray &bytes)
    {
        QFile file(storeFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    QStringList m_log;
    // Names of files set aside carry this instant: 09:30:00 appears as "T093000Z". It stands still
    // unless a test moves it.
    tavoni::time::ManualClock m_clock { *tavoni::time::parseIso(u"2024-05-01T09:30:00Z") };
};

/// Same value, compared bit for bit where it matters (NaN, the sign of zero).
bool sameValue(const PrefValue &a, const PrefValue &b)
{
    // The type is part of the value: an int 1 and a double 1.0 differ. The check also has to come
    // first because std::get<double>(b) throws when b holds another type.
    if (a.index() != b.index())
        return false;
    if (const double *x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        // Plain == is wrong at two points: NaN never equals itself, and -0.0 equals 0.0. Hence any
        // two NaNs count as the same, and the sign is compared separately.
        return (std::isnan(*x) && std::isnan(y)) || (*x == y && std::signbit(*x) == std::signbit(y));
    }
    return a == b;
}

TEST_F(FilePreferencesTest, EveryTypeSurvivesAReopenExactly)
{
    // Values that a plain JSON number or a loose reader would change. 9007199254740993 is 2^53 + 1
    // and would turn into 9007199254740992 as a double; infinity and NaN have no JSON number at
    // all. 1.0 must come back as a double, "42" as text, and an empty list as a list.
    const struct
    {
        const char *key;
        PrefValue value;
    } cases[] = {
        { "flag_true_v1", PrefValue(true) },
        { "flag_false_v1", PrefValue(false) },
        { "int_zero_v1", PrefValue(qint64(0)) },
        { "int_beyond_double_v1", PrefValue(qint64(9007199254740993)) },
        { "int_max_v1", PrefValue(std::numeric_limits<qint64>::max()) },
        { "int_min_v1", PrefValue(std::numeric_limits<qint64>::min()) },
        { "double_whole_v1", PrefValue(1.0) },
        { "double_tenth_v1", PrefValue(0.1) },
        { "double_third_v1", PrefValue(1.0 / 3.0) },
        { "double_huge_v1", PrefValue(1e308) },
        { "double_tiny_v1", PrefValue(std::numeric_limits<double>::denorm_min()) },
        { "double_negative_zero_v1", PrefValue(-0.0) },
        { "double_infinite_v1", PrefValue(-std::numeric_limits<double>::infinity()) },
        { "double_nan_v1", PrefValue(std::numeric_limits<double>::quiet_NaN()) },
        { "text_v1", PrefValue(QStringLiteral("설정 \"값\"\n\t\\ 😀")) },
        { "text_empty_v1", PrefValue(QString()) },
        { "text_looks_like_number_v1", PrefValue(QStringLiteral("42")) },
        { "list_one_v1", PrefValue(QStringList { QStringLiteral("only") }) },
        { "list_empty_v1", PrefValue(QStringList {}) },
        { "list_many_v1", PrefValue(QStringList { QStringLiteral("a"), QString(), QStringLiteral("{\"x\":1}") }) },
        { "engagement:user.with:odd/chars", PrefValue(QStringLiteral("2025-01-01")) },
    };
    {
        // The block ends the first store before the second opens, so what is read back can only
        // have come from the file.
        FilePreferences store(root());
        for (const auto &c : cases)
            ASSERT_TRUE(store.setValue(QString::fromLatin1(c.key), c.value)) << c.key;
    }
    FilePreferences reopened(root());
    for (const auto &c : cases) {
        const auto read = reopened.value(QString::fromLatin1(c.key));
        ASSERT_TRUE(read) << c.key;
        EXPECT_TRUE(sameValue(*read, c.value)) << c.key;
    }
    EXPECT_EQ(reopened.keys().size(), std::size(cases));
    // The mask drops QFile's User flags, which repeat the owner's bits when the owner runs the
    // test.
    EXPECT_EQ(QFileInfo(storeFile()).permissions() & 0x7077, ownerOnlyFile);
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(u'\n').toStdString();
}

TEST_F(FilePreferencesTest, AKeyReadAsAnotherTypeGivesNone)
{
    FilePreferences store(root());
    store.setInt(QStringLiteral("count_v1"), 3);
    store.setStringList(QStringLiteral("list_v1"), { QStringLiteral("x") });
    store.setBool(QStringLiteral("flag_v1"), true);

    EXPECT_EQ(store.getInt(QStringLiteral("count_v1")), 3);
    // No conversion takes place even where nothing would be lost: the int 3 is not handed out as
    // 3.0 or "3", and the bool further down is not handed out as 1.
    EXPECT_FALSE(store.getDouble(QStringLiteral("count_v1")));
    EXPECT_FALSE(store.getString(QStringLiteral("count_v1")));
    EXPECT_FALSE(store.getBool(QStringLiteral("count_v1")));
    EXPECT_FALSE(store.getString(QStringLiteral("list_v1")));
    EXPECT_FALSE(store.getInt(QStringLiteral("flag_v1")));
    EXPECT_FALSE(store.getBool(QStringLiteral("missing_v1")));

    // Writing another type replaces the old one entirely.
    store.setString(QStringLiteral("count_v1"), QStringLiteral("three"));
    // A new store is built for each check, so the replacement is read from the file while the
    // first store is still open.
    EXPECT_FALSE(FilePreferences(root()).getInt(QStringLiteral("count_v1")));
    EXPECT_EQ(FilePreferences(root()).getString(QStringLiteral("count_v1")), QStringLiteral("three"));
}

TEST_F(FilePreferencesTest, RemovedKeysStayRemovedAfterAReopen)
{
    FilePreferences store(root());
    store.setString(QStringLiteral("a_v1"), QStringLiteral("1"));
    store.setString(QStringLiteral("b_v1"), QStringLiteral("2"));

    EXPECT_TRUE(store.remove(QStringLiteral("a_v1")));
    // The result tells whether the store is in the wanted state, not whether the key was there, so
    // an unknown key gives true.
    EXPECT_TRUE(store.remove(QStringLiteral("never_set_v1")));

    EXPECT_FALSE(store.contains(QStringLiteral("a_v1")));
    const FilePreferences reopened(root());
    EXPECT_EQ(reopened.keys(), QStringList { QStringLiteral("b_v1") });
}

TEST_F(FilePreferencesTest, AFileThatIsNoPreferenceFileIsSetAsideLoggedAndTheStoreStartsEmpty)
{
    // In order: text that is no complete JSON, a top level that is no object, a format that is
    // missing, text, 0 or not whole, and values that are missing or no object.
    const QByteArray cases[] = {
        "",
        "{\"format\": 1, \"values\": {\"k\": {\"string\": \"cut off",
        "[1, 2]",
        "{\"values\": {}}",
        "{\"format\": \"1\", \"values\": {}}",
        "{\"format\": 0, \"values\": {}}",
        "{\"format\": 1.5, \"values\": {}}",
        "{\"format\": 1}",
        "{\"format\": 1, \"values\": []}",
    };
    for (const QByteArray &bytes : cases) {
        // A folder per case keeps the names apart. The clock stands still, so in a shared folder
        // the second case would no longer get the plain name expected below.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("tavoni_prefs.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Without the close, buffered bytes might not be on disk yet when the store reads the
        // file.
        file.close();
        m_log.clear();

        FilePreferences store(dir.path());

        EXPECT_TRUE(store.keys().isEmpty()) << bytes.constData();
        const QString asideName = QStringLiteral("tavoni_prefs.json.corrupt-20240501T093000Z");
        QFile aside(dir.filePath(asideName));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << bytes.constData();
        // The bytes must be kept exactly as found, so that whatever is left in them can still be
        // recovered by hand.
        EXPECT_EQ(aside.readAll(), bytes);
        ASSERT_EQ(m_log.size(), 1) << bytes.constData();
        EXPECT_TRUE(m_log.first().startsWith(QStringLiteral("[Prefs] "))) << m_log.first().toStdString();
        EXPECT_TRUE(m_log.first().contains(asideName)) << m_log.first().toStdString();

        // The store goes on working, and the damaged copy is not overwritten.
        EXPECT_TRUE(store.setBool(QStringLiteral("k"), true));
        EXPECT_EQ(FilePreferences(dir.path()).getBool(QStringLiteral("k")), true);
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(asideName)));
    }
}

TEST_F(FilePreferencesTest, ASecondCorruptFileInTheSameSecondGetsItsOwnName)
{
    givenFile("broken one");
    // A temporary store is enough, because its constructor sets the file aside. The name is then
    // free for the second broken file.
    FilePreferences { root() };
    givenFile("broken two");
    FilePreferences { root() };

    const QStringList aside
        = QDir(root()).entryList({ QStringLiteral("tavoni_prefs.json.corrupt-*") }, QDir::Files, QDir::Name);
    // The clock has not moved, so both files ask for the same name. The second gets "-2" instead
    // of overwriting the first.
    EXPECT_EQ(aside,
        (QStringList { QStringLiteral("tavoni_prefs.json.corrupt-20240501T093000Z"),
            QStringLiteral("tavoni_prefs.json.corrupt-20240501T093000Z-2") }));
}

// Unread entries are neither listed nor treated as damage; they are carried through each write.
// One of them, 9223372036854775808, is one above the largest qint64, and another names two types
// at once, so neither has a single valid reading.
TEST_F(FilePreferencesTest, EntriesThisBuildDoesNotReadSurviveEveryWriteAsTheyWere)
{
    // Entries a later build wrote, or that this build cannot make sense of, beside ones it reads.
    const QJsonObject unread = QJsonDocument::fromJson(R"({
        "date_v2": {"date": "2024-05-01"},
        "bare_v1": "bare",
        "int_as_number_v1": {"int": 5},
        "int_garbled_v1": {"int": "12x"},
        "int_too_big_v1": {"int": "9223372036854775808"},
        "double_as_text_v1": {"double": "1.5"},
        "bool_as_number_v1": {"bool": 1},
        "list_with_number_v1": {"stringList": ["a", 1]},
        "two_types_v1": {"string": "a", "bool": true}
    })")
                                   .object();
    // Both formats are accepted, and the number found in the file must be written back: a file
    // marked 3 may not come out marked 1.
    for (const int format : { 1, 3 }) {
        SCOPED_TRACE(format);
        QJsonObject values = unread;
        values.insert(QStringLiteral("known_v1"), QJsonObject { { QStringLiteral("string"), QStringLiteral("x") } });
        values.insert(QStringLiteral("replaced_v2"), QJsonObject { { QStringLiteral("date"), QStringLiteral("y") } });
        values.insert(QStringLiteral("removed_v2"), QJsonObject { { QStringLiteral("date"), QStringLiteral("z") } });
        const QJsonObject written { { QStringLiteral("format"), format }, { QStringLiteral("values"), values },
            { QStringLiteral("writtenBy"), QStringLiteral("a later build") } };
        givenFile(QJsonDocument(written).toJson());
        m_log.clear();

        FilePreferences store(root());
        EXPECT_EQ(store.keys(), QStringList { QStringLiteral("known_v1") });
        EXPECT_FALSE(store.contains(QStringLiteral("date_v2")));
        ASSERT_TRUE(store.setBool(QStringLiteral("new_v1"), true));
        // Setting or removing a key has to act on an unread entry as well, although keys() and
        // contains() don't show it.
        ASSERT_TRUE(store.setInt(QStringLiteral("replaced_v2"), 7));
        ASSERT_TRUE(store.remove(QStringLiteral("removed_v2")));

        QFile file(storeFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Parsed as raw JSON, because the store's own getters hide the entries this test is about.
        const QJsonObject after = QJsonDocument::fromJson(file.readAll()).object();
        EXPECT_EQ(after.value(QStringLiteral("format")), QJsonValue(format)) << "a later format stays marked";
        EXPECT_EQ(after.value(QStringLiteral("writtenBy")), QJsonValue(QStringLiteral("a later build")));
        const QJsonObject afterValues = after.value(QStringLiteral("values")).toObject();
        for (auto it = unread.begin(); it != unread.end(); ++it)
            EXPECT_EQ(afterValues.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_FALSE(afterValues.contains(QStringLiteral("removed_v2")));
        // The 9 unread entries plus known_v1, new_v1 and replaced_v2 make 12; removed_v2 is gone.
        EXPECT_EQ(afterValues.size(), unread.size() + 3);
        const FilePreferences reopened(root());
        EXPECT_EQ(reopened.getString(QStringLiteral("known_v1")), QStringLiteral("x"));
        EXPECT_EQ(reopened.getBool(QStringLiteral("new_v1")), true);
        EXPECT_EQ(reopened.getInt(QStringLiteral("replaced_v2")), 7);
        EXPECT_TRUE(QDir(root()).entryList({ QStringLiteral("*.corrupt-*") }, QDir::AllEntries).isEmpty());
        EXPECT_TRUE(m_log.isEmpty()) << m_log.join(u'\n').toStdString();
    }
}

TEST_F(FilePreferencesTest, AReadThatFailsFailsTheStoreAndSetsNothingAside)
{
    const struct
    {
        const char *name;
        std::function<QString(const QString &)> given; // makes the case in a fresh folder, answers the store's folder
    } cases[] = {
        { "a folder in the file's place",
            [](const QString &dir) {
                // The inner folder keeps this one from being empty, so it can't be swapped for a
                // file by a plain rename.
                QDir(dir).mkpath(QStringLiteral("tavoni_prefs.json/inner"));
                return dir;
            } },
        { "no data folder, a damaged file in the working folder",
            [](const QString &dir) {
                QFile file(QDir(dir).filePath(QStringLiteral("tavoni_prefs.json")));
                if (file.open(QIODevice::WriteOnly))
                    file.write("not ours");
                // With no folder given, joining it to the file name would leave a bare relative
                // name. That would resolve to the damaged file just written, which the store must
                // neither read nor set aside.
                return QString();
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // A relative path would resolve here.
        const QString previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        // Declared after dir, so it runs first and the process has left the temporary folder
        // before that is deleted. It also runs when an ASSERT returns early.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        const QString folder = c.given(dir.path());
        // Taken before the store opens, so that the comparison at the end reveals a file that was
        // added, renamed or set aside.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        m_log.clear();

        FilePreferences store(folder);

        EXPECT_FALSE(store.readError().isEmpty());
        EXPECT_TRUE(store.keys().isEmpty());
        ASSERT_FALSE(m_log.isEmpty());
        EXPECT_TRUE(m_log.first().startsWith(QStringLiteral("[Prefs] "))) << m_log.first().toStdString();
        // Changes are held for this run but never written over what could not be read.
        EXPECT_FALSE(store.setInt(QStringLiteral("n_v1"), 1));
        EXPECT_EQ(store.getInt(QStringLiteral("n_v1")), 1);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}

TEST_F(FilePreferencesTest, AFailedWriteIsReportedLoggedAndTheValueIsKeptForThisRun)
{
    // A regular file where the data folder should be: even root cannot write below it.
    const QString blocked = m_dir.filePath(QStringLiteral("data"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    FilePreferences store(blocked);
    EXPECT_FALSE(store.setString(QStringLiteral("reading_scale_v1"), QStringLiteral("large")));

    EXPECT_EQ(store.getString(QStringLiteral("reading_scale_v1")), QStringLiteral("large"));
    // One line in total means that opening the store on this path logged nothing; the message
    // belongs to the failed write.
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log.first().startsWith(QStringLiteral("[Prefs] ")));
    EXPECT_TRUE(m_log.first().contains(QStringLiteral("reading_scale_v1")));
    EXPECT_FALSE(m_log.first().contains(QStringLiteral("large"))) << "values stay out of the log";
    // The key is still held in memory, so removing it needs a write, and that fails like the first
    // one.
    EXPECT_FALSE(store.remove(QStringLiteral("reading_scale_v1")));
}

TEST_F(FilePreferencesTest, TheFirstWriteCreatesAMissingDataFolderPrivate)
{
    const QString folder = m_dir.filePath(QStringLiteral("Documents/app"));
    FilePreferences store(folder);
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder)) << "opening alone writes nothing";

    ASSERT_TRUE(store.setDouble(QStringLiteral("pane_width_v1"), 320.5));

    // The folder must be 0700. Its parent was missing too, so the first write has to create two
    // levels.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(FilePreferences(folder).getDouble(QStringLiteral("pane_width_v1")), 320.5);
}

TEST_F(FilePreferencesTest, ChangesMadeInABatchReachTheFileTogetherWhenTheOutermostBatchEnds)
{
    FilePreferences store(root());
    ASSERT_TRUE(store.setInt(QStringLiteral("counter_v1"), 1));
    // Builds a new store on each call, so it answers with what the file holds at that moment.
    const auto onDisk = [this] { return FilePreferences(root()); };
    {
        const WriteBatch outer(store);
        // Inside a batch a change is only noted, so true here says nothing yet about the disk.
        EXPECT_TRUE(store.setInt(QStringLiteral("counter_v1"), 2));
        {
            const WriteBatch inner(store);
            EXPECT_TRUE(store.setStringList(QStringLiteral("ring_v1"), { QStringLiteral("a") }));
            EXPECT_TRUE(store.remove(QStringLiteral("missing_v1")));
        }
        // The inner batch has ended but the outer one is still open, so the file keeps 1 while the
        // store itself already answers 2.
        EXPECT_EQ(onDisk().getInt(QStringLiteral("counter_v1")), 1) << "only the outermost end writes";
        EXPECT_FALSE(onDisk().contains(QStringLiteral("ring_v1")));
        EXPECT_EQ(store.getInt(QStringLiteral("counter_v1")), 2);
    }
    EXPECT_EQ(onDisk().getInt(QStringLiteral("counter_v1")), 2);
    EXPECT_EQ(onDisk().getStringList(QStringLiteral("ring_v1")), QStringList { QStringLiteral("a") });
    EXPECT_TRUE(m_log.isEmpty());

    // A batch that cannot be written says so once, naming every key it held.
    const QString blocked = m_dir.filePath(QStringLiteral("data"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FilePreferences unwritable(blocked);
    // Begun and ended by hand because endBatch returns whether the write worked, a result that a
    // WriteBatch going out of scope can't hand back.
    unwritable.beginBatch();
    // True even though the folder can't be written: nothing is tried before endBatch, which then
    // reports the failure for both keys.
    EXPECT_TRUE(unwritable.setInt(QStringLiteral("counter_v1"), 3));
    EXPECT_TRUE(unwritable.setInt(QStringLiteral("other_v1"), 4));
    EXPECT_FALSE(unwritable.endBatch());
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log.first().contains(QStringLiteral("\"counter_v1\", \"other_v1\""))) << m_log.first().toStdString();
    EXPECT_EQ(unwritable.getInt(QStringLiteral("other_v1")), 4);
}

} // namespace
