/*
 * Turns an icon role into text that draws the icon. A role goes through the code point table, and
 * the result becomes a short string that shows the icon only when drawn in the family AppFonts
 * reports. AppIcons offers these strings to QML, and its one instance per container comes from the
 * provider at the end. The engine must be served by a container before QML first reads AppIcons.
 */
#include "app/theme/app_icons.h"

#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

#include "app/theme/app_fonts.h"

namespace tavoni {

// The switch has no default case, so a compiler that checks enum switches can report a role added
// without a code point. The values all lie in Unicode's private use area (U+E000 to U+F8FF), where
// meaning depends on the font: another icon font may draw something else for the same number.
char32_t iconCodePoint(IconRole role)
{
    // Code points of the Debian icon font (fonts-material-design-icons-iconfont), by meaning.
    switch (role) {
    case IconRole::alert:
        return 0xE001; // error_outline
    case IconRole::warning:
        return 0xF083; // warning_amber
    case IconRole::success:
        return 0xE92D; // check_circle_outline
    case IconRole::notice:
        return 0xEF49; // campaign
    case IconRole::edit:
        return 0xE3C9; // edit
    case IconRole::copy:
        return 0xE14D; // content_copy
    case IconRole::check:
        return 0xE5CA; // check
    case IconRole::ticked:
        return 0xE86C; // check_circle
    case IconRole::unticked:
        return 0xE836; // radio_button_unchecked
    case IconRole::expanded:
        return 0xE5CE; // expand_less
    case IconRole::collapsed:
        return 0xE5CF; // expand_more
    case IconRole::menu:
        return 0xE5D2; // menu
    case IconRole::back:
        return 0xE5C4; // arrow_back
    case IconRole::paneOpen:
        return 0xF114; // view_sidebar
    case IconRole::paneClosed:
        return 0xE949; // vertical_split
    case IconRole::search:
        return 0xE8B6; // search
    case IconRole::clear:
        return 0xE5CD; // close
    case IconRole::sort:
        return 0xE164; // sort
    case IconRole::select:
        return 0xE6B1; // checklist
    case IconRole::moveToFolder:
        return 0xE675; // drive_file_move
    case IconRole::remove:
        return 0xE872; // delete
    case IconRole::folder:
        return 0xE2C7; // folder
    case IconRole::defaultFolder:
        return 0xE156; // inbox
    case IconRole::library:
        return 0xE02F; // library_books
    case IconRole::chats:
        return 0xE0CB; // chat_bubble_outline
    case IconRole::unifiedChat:
        return 0xE0BF; // forum
    case IconRole::trash:
        return 0xE92E; // delete_outline
    case IconRole::settings:
        return 0xE8B8; // settings
    case IconRole::add:
        return 0xE145; // add
    case IconRole::chevronRight:
        return 0xE5CC; // chevron_right
    // Drawn as the outlined bulb, while keyPoint takes the solid one, so a tip and a key point
    // stay distinguishable.
    case IconRole::hint:
        return 0xE90F; // lightbulb_outline
    case IconRole::externalLink:
        return 0xE89E; // open_in_new
    case IconRole::readingWidth:
        return 0xF8F7; // width_wide
    case IconRole::play:
        return 0xE037; // play_arrow
    case IconRole::pause:
        return 0xE034; // pause
    case IconRole::replay5:
        return 0xE05B; // replay_5
    case IconRole::forward5:
        return 0xE058; // forward_5
    case IconRole::wifiOff:
        return 0xE1DA; // wifi_off
    case IconRole::cloudOff:
        return 0xE2C1; // cloud_off
    case IconRole::script:
        return 0xE8D2; // subject
    case IconRole::audioFile:
        return 0xEB82; // audio_file
    case IconRole::notes:
        return 0xE873; // description
    case IconRole::toc:
        return 0xE8DE; // toc
    case IconRole::more:
        return 0xE5D4; // more_vert
    case IconRole::send:
        return 0xE163; // send
    case IconRole::info:
        return 0xE88F; // info_outline
    case IconRole::arrowForward:
        return 0xE5C8; // arrow_forward
    // textSize, exportNotes, keyPoint and glance have no property in AppIcons; C++ code can get
    // their glyphs from iconGlyph.
    case IconRole::textSize:
        return 0xE245; // format_size
    case IconRole::exportNotes:
        return 0xE6B8; // ios_share
    case IconRole::keyPoint:
        return 0xE0F0; // lightbulb
    case IconRole::glance:
        return 0xF071; // summarize
    case IconRole::pdfFile:
        return 0xE415; // picture_as_pdf
    case IconRole::markdownFile:
        return 0xEF42; // article
    case IconRole::videoLink:
        return 0xF06A; // smart_display
    case IconRole::fileUpload:
        return 0xE2C6; // file_upload
    case IconRole::microphone:
        return 0xE029; // mic
    case IconRole::pin:
        return 0xF10D; // push_pin
    case IconRole::unpin:
        return 0xE888; // highlight_off
    }
    // Reached only by a value that is no enumerator, such as a bad cast from an integer; it gives
    // the same sign as alert.
    return 0xE001;
}

// Converts one UCS-4 value, hence the length 1: alert gives 0xE001 and so a string of one QChar. A
// code point above 0xFFFF would become a surrogate pair, two QChars long.
QString iconGlyph(IconRole role)
{
    const char32_t point = iconCodePoint(role);
    return QString::fromUcs4(&point, 1);
}

AppIcons::AppIcons(QObject *parent)
    : QObject(parent)
{
}

// The first call may register the fonts, since AppFonts does so on demand.
QString AppIcons::family()
{
    return AppFonts::iconFamily();
}

AppIcons *AppIcons::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, appIconsProvider);
}

// The null parent is spelled out because the constructor has no default for it.
const state::Provider<AppIcons> appIconsProvider { QStringLiteral("appIcons"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new AppIcons(nullptr); } };

} // namespace tavoni
