#include "app/theme/app_fonts.h"

#include "platform/log/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <dlfcn.h>

namespace tavoni {

namespace {

// The Korean system font the text falls back to; present wherever scripts/setup ran.
const QString koreanFallback = QStringLiteral("Noto Sans CJK KR");
const QString systemIconFolder = QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont");

struct Families
{
    QString text;
    QString wordMark;
    QString icon;
    bool textLoaded = false;
    bool registered = false;
};

Families &families()
{
    static Families current;
    return current;
}

bool haveGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Loads every font file of `folder`; the family of the first file that loads, or empty.
QString loadFolder(const QString &folder)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList(
        { QStringLiteral("*.otf"), QStringLiteral("*.ttf"), QStringLiteral("*.woff") }, QDir::Files, QDir::Name);
    QString family;
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0) {
            log::write(QStringLiteral("[theme] 글꼴 파일을 읽지 못했어요: ") + dir.filePath(file));
            continue;
        }
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !names.isEmpty())
            family = names.first();
    }
    return family;
}

QString fallbackTextFamily()
{
    if (haveGuiApplication() && QFontDatabase::families().contains(koreanFallback))
        return koreanFallback;
    return haveGuiApplication() ? QGuiApplication::font().family() : koreanFallback;
}

} // namespace

void AppFonts::ensureRegistered()
{
    if (families().registered || !haveGuiApplication())
        return;
    registerFrom(bundledFolder(), { systemIconFolder });
}

void AppFonts::registerFrom(const QString &root, const QStringList &extraIconFolders)
{
    Families found;
    found.registered = true;
    const QDir dir(root);

    found.text = loadFolder(dir.filePath(QStringLiteral("text")));
    found.textLoaded = !found.text.isEmpty();
    if (!found.textLoaded) {
        found.text = fallbackTextFamily();
        log::write(QStringLiteral("[theme] 본문 글꼴이 없어 %1 글꼴로 대신해요 (%2)").arg(found.text, dir.path()));
    }

    found.wordMark = loadFolder(dir.filePath(QStringLiteral("wordmark")));
    if (found.wordMark.isEmpty()) {
        found.wordMark = found.text;
        log::write(QStringLiteral("[theme] 로고 글꼴이 없어 본문 글꼴로 대신해요"));
    }

    QStringList iconFolders { dir.filePath(QStringLiteral("icons")) };
    iconFolders += extraIconFolders;
    for (const QString &folder : iconFolders) {
        found.icon = loadFolder(folder);
        if (!found.icon.isEmpty())
            break;
    }
    if (found.icon.isEmpty())
        log::write(QStringLiteral("[theme] 아이콘 글꼴을 찾지 못했어요"));

    families() = found;
    // Text that names no family of its own (a plain Text, a banner, a control's label) is in the text font too:
    // the system's default font has no Hangul, so its Korean would otherwise come from the system's CJK font,
    // a fallback several megabytes large loaded for those words alone.
    if (haveGuiApplication()) {
        QFont font = QGuiApplication::font();
        font.setFamily(found.text);
        QGuiApplication::setFont(font);
    }
}

QString AppFonts::textFamily()
{
    ensureRegistered();
    return families().registered ? families().text : fallbackTextFamily();
}

QString AppFonts::wordMarkFamily()
{
    ensureRegistered();
    return families().registered ? families().wordMark : textFamily();
}

QString AppFonts::iconFamily()
{
    ensureRegistered();
    return families().icon;
}

bool AppFonts::textFontLoaded()
{
    ensureRegistered();
    return families().textLoaded;
}

QString AppFonts::bundledFolder()
{
    // The app library lives in the data folder the host loads it from; its assets sit beside it.
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&AppFonts::bundledFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("assets/fonts"));
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/fonts"));
}

} // namespace tavoni
