/*
 * Exercises the image caches of books from the bottom up: one folder of files with a count and an
 * age limit, then the page cache that spreads images over three such folders and keeps decoded
 * ones in memory, then the choice of decode width, the decoding itself and the wipe at sign-out.
 * The disk tests work in temporary folders and put, read or evict by key, then look at the keys or
 * files that are left. Where use order or age matters, a manual clock is moved by hand, so nothing
 * waits for real time.
 */
#include "app/data/local_data_wipe_service.h"
#include "app/models/book/book_chapter_body.h"
#include "app/services/book/book_disk_cache.h"
#include "app/services/book/book_image_loading.h"
#include "app/services/book/book_page_cache.h"
#include "app/startup/book_install.h"
#include "platform/ids/random_source.h"
#include "tests/doubles/manual_clock.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"

#include "platform/crypto/sha256_file.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

namespace tavoni {
namespace {

using test::await;
using namespace std::chrono_literals;

// Gives paths relative to `root`, so the random name of the temporary folder can't affect a prefix
// or substring check. Hidden files are included, as a leftover could be one. The order is whatever
// the file system yields, so callers count or loop but don't compare lists.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    return files;
}

TEST(BookDiskCacheTest, KeepsTheMostRecentlyUsedUpToItsLimitAndDropsWhatWentUnusedForItsPeriod)
{
    QTemporaryDir root;
    time::ManualClock clock;
    BookDiskCache cache(root.path(), { QStringLiteral("tiny"), 3 }, clock);
    // The clock moves after each put, so a, b and c get distinct use times of 0, 1 and 2 s; with
    // equal times the entry to drop would be ambiguous.
    for (const char *key : { "a", "b", "c" }) {
        cache.put(QString::fromLatin1(key), QByteArray(key));
        clock.advance(1s);
    }
    // Reading counts as use: a moves from 0 s to 3 s, which leaves b, last used at 1 s, as the
    // oldest. The put of d then exceeds the limit of 3 and b has to go, although a was stored
    // earlier.
    ASSERT_TRUE(cache.read(QStringLiteral("a")).has_value());
    clock.advance(1s);
    cache.put(QStringLiteral("d"), "d");
    EXPECT_EQ(cache.keys().size(), 3);
    EXPECT_FALSE(cache.read(QStringLiteral("b")).has_value());
    EXPECT_TRUE(cache.read(QStringLiteral("a")).has_value());

    // One second past 30 days without use. The limit of 3 would have left room for two older
    // entries beside e, so it is their age that removes them here.
    clock.advance(std::chrono::hours(24 * 30) + 1s);
    cache.put(QStringLiteral("e"), "e");
    EXPECT_EQ(cache.keys(), QStringList { QStringLiteral("e") });
    // Compares disk with keys: apart from files with "index" in their name, exactly one file may
    // remain, the one of e. Dropped entries must lose their files too, not just their place in the
    // list.
    EXPECT_EQ(filesBelow(root.path() + QStringLiteral("/tiny")).filter(QStringLiteral("index")).size() + 1,
        filesBelow(root.path() + QStringLiteral("/tiny")).size());
}

TEST(BookDiskCacheTest, NamesFilesByTheHashOfTheKeySoNoKeyLeavesTheFolder)
{
    QTemporaryDir root;
    BookDiskCache cache(root.path() + QStringLiteral("/caches"), { QStringLiteral("small"), 10 });
    // Used as a plain file name inside caches/small, this key would land in caches/x, one folder
    // up. The second key has slashes, which would otherwise create subfolders.
    cache.put(QStringLiteral("../x"), "escape");
    cache.put(QStringLiteral("12/3/s"), "page");

    const QString folder = root.path() + QStringLiteral("/caches/small");
    EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/caches/x")));
    for (const QString &file : filesBelow(root.path())) {
        EXPECT_TRUE(file.startsWith(QStringLiteral("caches/small/"))) << file.toStdString();
        // An SHA-256 in hex has 64 digits. Such a name can't contain "index" by chance, since i, n
        // and x are no hex digits.
        if (!file.contains(QStringLiteral("index")))
            EXPECT_EQ(QFileInfo(file).fileName().size(), 64) << file.toStdString();
    }
    // The hash can't be turned back into a key, so a read has to hash the same key again to find
    // the file.
    EXPECT_EQ(cache.read(QStringLiteral("../x")), QByteArray("escape"));
    const auto modeOf = [](const QString &path) {
        struct stat info
        {
        };
        ::stat(QFile::encodeName(path).constData(), &info);
        // The mask drops the file type bits and keeps the permissions. The folder and its files
        // are expected to be open to their owner alone: 0700 and 0600.
        return info.st_mode & 0777;
    };
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + u'/' + crypto::sha256Hex(QByteArrayLiteral("12/3/s"))), 0600u);
}

TEST(BookPageCacheTest, EachKindHasItsCache)
{
    QTemporaryDir root;
    BookPageCache cache(root.path());
    // The last row is a kind that doesn't exist: it falls back to the cache of small pages instead
    // of failing.
    const struct
    {
        const char *kind;
        const char *name;
        int maxObjects;
    } cases[] = {
        { "s", "bookPageImagesSmall", 400 },
        { "l", "bookPageImagesLarge", 40 },
        { "g", "bookFigureCrops", 200 },
        { "x", "bookPageImagesSmall", 400 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cache.managerFor(QString::fromLatin1(c.kind)).config().name, QString::fromLatin1(c.name));
        EXPECT_EQ(cache.managerFor(QString::fromLatin1(c.kind)).config().maxObjects, c.maxObjects);
    }
    EXPECT_EQ(BookPageCache::key(QStringLiteral("12"), 3, QStringLiteral("s")), QStringLiteral("12/3/s"));
}

TEST(BookPageCacheTest, EvictingABookLeavesBooksWhoseIdOnlyBeginsTheSame)
{
    QTemporaryDir root;
    BookPageCache cache(root.path());
    // Both key shapes are covered, pages with the book id first and figures with it second. A
    // plain prefix test for "12" would also hit "123/3/s", so the id has to match as a whole
    // segment.
    const QStringList keys { QStringLiteral("12/3/s"), QStringLiteral("fig/12/a1/f7"), QStringLiteral("123/3/s"),
        QStringLiteral("fig/123/a1/f7") };
    for (const QString &kind : { QStringLiteral("s"), QStringLiteral("l"), QStringLiteral("g") })
        for (const QString &key : keys)
            cache.managerFor(kind).put(key, "png");

    // An empty id names no book and must evict nothing; all four keys put into the figure cache
    // are still there.
    await(cache.evictBook(QString()));
    EXPECT_EQ(cache.managerFor(QStringLiteral("g")).keys().size(), 4);

    await(cache.evictBook(QStringLiteral("12")));
    for (const QString &kind : { QStringLiteral("s"), QStringLiteral("l"), QStringLiteral("g") })
        EXPECT_EQ(
            cache.managerFor(kind).keys(), (QStringList { QStringLiteral("123/3/s"), QStringLiteral("fig/123/a1/f7") }))
            << kind.toStdString();
}

TEST(BookPageCacheTest, IdsAreEncodedKeySegmentsAndEvictionComparesTheBookSegment)
{
    // The key takes the first field, a1, but not the 8 and the 4, so crops that differ just in
    // those share one entry.
    const BookFigureCrop crop { QStringLiteral("a1"), 8, 4 };
    EXPECT_EQ(crop.cacheKey(QStringLiteral("12"), QStringLiteral("f7")), QStringLiteral("fig/12/a1/f7"));
    // Joined without encoding, both sides would read "fig/b/a/b/c" and two different figures would
    // share one cached image. Encoding the slash inside a segment, as in "b%2F1", keeps them
    // apart.
    EXPECT_NE(BookFigureCrop { QStringLiteral("b") }.cacheKey(QStringLiteral("b/a"), QStringLiteral("c")),
        BookFigureCrop { QStringLiteral("a/b") }.cacheKey(QStringLiteral("b"), QStringLiteral("c")));
    EXPECT_EQ(BookPageCache::key(QStringLiteral("b/1"), 3, QStringLiteral("s")), QStringLiteral("b%2F1/3/s"));

    QTemporaryDir root;
    BookPageCache cache(root.path());
    cache.managerFor(QStringLiteral("g")).put(crop.cacheKey(QStringLiteral("12"), QStringLiteral("f7")), "png");
    // A book whose id is "fig" is the awkward case, because figure keys begin with that same word.
    // Its figure is "fig/fig/a1/f7" and its page "fig/3/s".
    cache.managerFor(QStringLiteral("g")).put(crop.cacheKey(QStringLiteral("fig"), QStringLiteral("f7")), "png");
    cache.managerFor(QStringLiteral("s")).put(BookPageCache::key(QStringLiteral("fig"), 3, QStringLiteral("s")), "png");
    cache.managerFor(QStringLiteral("s")).put(BookPageCache::key(QStringLiteral("123"), 3, QStringLiteral("s")), "png");

    // The figure of book 12 also starts with "fig/" but has to stay: in a figure key the book is
    // the second segment, in a page key the first. Comparing the first segment alone would empty
    // the figure cache of every book.
    await(cache.evictBook(QStringLiteral("fig")));
    EXPECT_EQ(cache.managerFor(QStringLiteral("g")).keys(), QStringList { QStringLiteral("fig/12/a1/f7") });
    EXPECT_EQ(cache.managerFor(QStringLiteral("s")).keys(), QStringList { QStringLiteral("123/3/s") });
    await(cache.evictBook(QStringLiteral("12")));
    EXPECT_EQ(cache.managerFor(QStringLiteral("s")).keys(), QStringList { QStringLiteral("123/3/s") });
    EXPECT_TRUE(cache.managerFor(QStringLiteral("g")).keys().isEmpty());
}

TEST(BookPageCacheTest, MemoryKeepsTheMostRecentlyUsedImagesWithinItsLimit)
{
    QTemporaryDir root;
    BookPageCache cache(root.path());
    // A quarter of the limit each: the fifth pushes out the one used longest ago.
    const int side = int(std::sqrt(double(BookPageCache::memoryLimitBytes / 4 / 4)));
    // ARGB32 takes 4 bytes a pixel, which accounts for one of the two divisions by 4; the other
    // makes the quarter. Cutting the root down to an int keeps four images within the limit, never
    // just above it.
    const QImage image(side, side, QImage::Format_ARGB32);
    for (int i = 1; i <= 4; ++i)
        cache.keepInMemory(QStringLiteral("a%1").arg(i), image);
    // This lookup renews a1. Without it a1 would be the oldest and a5 would push it out instead of
    // a2.
    ASSERT_TRUE(cache.memoryImage(QStringLiteral("a1")).has_value());
    cache.keepInMemory(QStringLiteral("a5"), image);
    EXPECT_FALSE(cache.memoryImage(QStringLiteral("a2")).has_value());
    EXPECT_TRUE(cache.memoryImage(QStringLiteral("a1")).has_value());
    EXPECT_TRUE(cache.memoryImage(QStringLiteral("a5")).has_value());

    cache.dropMemoryImages();
    EXPECT_FALSE(cache.memoryImage(QStringLiteral("a5")).has_value());
}

TEST(BookPageDecodeWidthTest, TakesTheFirstBucketNotBelowTheWidth)
{
    // A width equal to a bucket takes that bucket, and one pixel more moves up: 160 stays 160, 161
    // becomes 240. Widths beyond the largest bucket, and NaN or infinity, end at 2730, so a layout
    // without a usable width still gets a sharp image.
    const struct
    {
        double width;
        int bucket;
    } cases[] = {
        { 160, 160 },
        { 161, 240 },
        { 1216, 1820 },
        { 2730, 2730 },
        { 5000, 2730 },
        { std::numeric_limits<double>::quiet_NaN(), 2730 },
        { std::numeric_limits<double>::infinity(), 2730 },
        { 0, 160 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(bookPageDecodeWidth(c.width), c.bucket) << c.width;
}

TEST(DecodeBookImageTest, NeverDecodesWiderThanTheImageOrTheCap)
{
    const auto pngOf = [](int width, int height, const char *format = "PNG") {
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so it is filled before encoding.
        image.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    // The 800 pixel image stays as it is when 1820 is asked for, as enlarging adds no detail.
    // Asked for 240 it shrinks in proportion: 400 * 240 / 800 = 120 high.
    EXPECT_EQ(decodeBookImage(pngOf(800, 400), 1820).size(), QSize(800, 400));
    EXPECT_EQ(decodeBookImage(pngOf(800, 400), 240).size(), QSize(240, 120));
    // A width of 0 asks for no particular size, and then the cap of 4096 is what still limits the
    // image of 5000.
    EXPECT_EQ(decodeBookImage(pngOf(5000, 100), 0).width(), 4096);
    EXPECT_TRUE(decodeBookImage("not an image", 240).isNull());
    // The server may send WebP.
    EXPECT_EQ(decodeBookImage(pngOf(800, 400, "WEBP"), 540).size(), QSize(540, 270));
}

TEST(BookInstallTest, TheSignOutWipeEmptiesTheThreeCaches)
{
    QTemporaryDir root;
    // Has to be set before BookInstall is built, so that the caches are created below the
    // temporary folder. The check of cache/bookFigureCrops further down proves that they were.
    qputenv("TAVONI_DATA_DIR", root.path().toUtf8());
    prefs::MemoryPreferences preferences;
    time::ManualClock clock;
    ids::SystemRandomSource random;
    LocalDataWipeService localData;
    BookInstall books({ preferences, clock, random, [] { return nullptr; } }, localData);
    BookPageCache &cache = books.pageCache();
    const QStringList kinds { QStringLiteral("s"), QStringLiteral("l"), QStringLiteral("g") };
    for (const QString &kind : kinds)
        cache.managerFor(kind).put(QStringLiteral("12/1/") + kind, "png");
    ASSERT_TRUE(QFileInfo(root.path() + QStringLiteral("/cache/bookFigureCrops")).isDir());

    try {
        await(localData.clearUserCollections());
    } catch (...) {
        // No database is open here: the collections fail after the hooks ran.
    }

    for (const QString &kind : kinds)
        EXPECT_TRUE(cache.managerFor(kind).keys().isEmpty()) << kind.toStdString();
    // The environment belongs to the whole process; left set, it would point later tests at a
    // folder that is deleted with `root`.
    qunsetenv("TAVONI_DATA_DIR");
}

} // namespace
} // namespace tavoni
