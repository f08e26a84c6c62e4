#pragma once

#include "platform/state/provider.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// Icons by the role they play. Each role maps to the glyph of the same meaning in the installed icon font; the
/// table in app_icons.cpp is the one place that knows code points.
enum class IconRole {
    alert, ///< an error or alert sign (circle with a mark)
    warning, ///< a warning triangle
    success, ///< a finished, succeeded sign
    notice, ///< an announcement from the service
    edit, ///< a pencil
    copy, ///< copy to the clipboard
    check, ///< a plain check mark (selected menu entry)
    ticked, ///< a ticked round box
    unticked, ///< an empty round box
    expanded, ///< the chevron of an open section
    collapsed, ///< the chevron of a closed section
    menu, ///< the menu of a narrow screen's header
    back, ///< back to the previous screen
    paneOpen, ///< the side pane stands open (folds it away)
    paneClosed, ///< the side pane is folded away (opens it)
    search, ///< a magnifier
    clear, ///< clear a field or close a panel
    sort, ///< the sort order of a list
    select, ///< enter multi-selection
    moveToFolder, ///< move into a folder
    remove, ///< delete
    folder, ///< a folder
    defaultFolder, ///< the account's default folder
    library, ///< all of the user's lectures
    chats, ///< a list of chats
    unifiedChat, ///< a chat over many lectures
    trash, ///< the trash
    settings, ///< the settings
    add, ///< add a new item
    chevronRight, ///< go on to the next screen
    hint, ///< a tip
    externalLink, ///< opens outside the app (a box with an arrow leaving it)
    readingWidth, ///< the width of the reading column
    play, ///< start playback
    pause, ///< pause playback
    replay5, ///< a circular arrow back, marked 5
    forward5, ///< a circular arrow ahead, marked 5
    wifiOff, ///< no wireless link
    cloudOff, ///< no connection at all
    script, ///< the lecture's script: a page of text lines
    audioFile, ///< a sound recording as a file
    notes, ///< written notes
    toc, ///< a table of contents
    more, ///< more actions of the object on screen (three dots)
    send, ///< send a message
    info, ///< a note about the item above
    arrowForward, ///< take this suggestion
    textSize, ///< the size of the reading text
    exportNotes, ///< hand the notes out of the app (a file or copied text)
    keyPoint, ///< a key point of the notes (a light bulb); also the label of key-point boxes in exported documents
    glance, ///< the at-a-glance summary of a lecture
    pdfFile, ///< a PDF document
    markdownFile, ///< a text document written in Markdown
    videoLink, ///< a link to an online video
    fileUpload, ///< send a file from the device
    microphone, ///< record sound
    pin, ///< keep an item at the top of its list
    unpin, ///< let a kept item go back to its place
};

/// The code point of `role` in the icon font.
char32_t iconCodePoint(IconRole role);
/// The glyph of `role` as text, for a Text in the icon font.
QString iconGlyph(IconRole role);

/// The icons for QML: `Text { font.family: AppIcons.family; text: AppIcons.alert }`.
class AppIcons : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The icon font's family; empty when no icon font could be loaded.
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QString alert READ alert CONSTANT)
    Q_PROPERTY(QString warning READ warning CONSTANT)
    Q_PROPERTY(QString success READ success CONSTANT)
    Q_PROPERTY(QString notice READ notice CONSTANT)
    Q_PROPERTY(QString edit READ edit CONSTANT)
    Q_PROPERTY(QString copy READ copy CONSTANT)
    Q_PROPERTY(QString check READ check CONSTANT)
    Q_PROPERTY(QString ticked READ ticked CONSTANT)
    Q_PROPERTY(QString unticked READ unticked CONSTANT)
    Q_PROPERTY(QString expanded READ expanded CONSTANT)
    Q_PROPERTY(QString collapsed READ collapsed CONSTANT)
    Q_PROPERTY(QString menu READ menu CONSTANT)
    Q_PROPERTY(QString back READ back CONSTANT)
    Q_PROPERTY(QString paneOpen READ paneOpen CONSTANT)
    Q_PROPERTY(QString paneClosed READ paneClosed CONSTANT)
    Q_PROPERTY(QString search READ search CONSTANT)
    Q_PROPERTY(QString clear READ clear CONSTANT)
    Q_PROPERTY(QString sort READ sort CONSTANT)
    Q_PROPERTY(QString readingWidth READ readingWidth CONSTANT)
    Q_PROPERTY(QString select READ select CONSTANT)
    Q_PROPERTY(QString moveToFolder READ moveToFolder CONSTANT)
    Q_PROPERTY(QString remove READ remove CONSTANT)
    Q_PROPERTY(QString folder READ folder CONSTANT)
    Q_PROPERTY(QString defaultFolder READ defaultFolder CONSTANT)
    Q_PROPERTY(QString library READ library CONSTANT)
    Q_PROPERTY(QString chats READ chats CONSTANT)
    Q_PROPERTY(QString unifiedChat READ unifiedChat CONSTANT)
    Q_PROPERTY(QString trash READ trash CONSTANT)
    Q_PROPERTY(QString settings READ settings CONSTANT)
    Q_PROPERTY(QString add READ add CONSTANT)
    Q_PROPERTY(QString chevronRight READ chevronRight CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString externalLink READ externalLink CONSTANT)
    Q_PROPERTY(QString play READ play CONSTANT)
    Q_PROPERTY(QString pause READ pause CONSTANT)
    Q_PROPERTY(QString replay5 READ replay5 CONSTANT)
    Q_PROPERTY(QString forward5 READ forward5 CONSTANT)
    Q_PROPERTY(QString wifiOff READ wifiOff CONSTANT)
    Q_PROPERTY(QString cloudOff READ cloudOff CONSTANT)
    Q_PROPERTY(QString script READ script CONSTANT)
    Q_PROPERTY(QString audioFile READ audioFile CONSTANT)
    Q_PROPERTY(QString notes READ notes CONSTANT)
    Q_PROPERTY(QString toc READ toc CONSTANT)
    Q_PROPERTY(QString more READ more CONSTANT)
    Q_PROPERTY(QString pin READ pin CONSTANT)
    Q_PROPERTY(QString send READ send CONSTANT)
    Q_PROPERTY(QString info READ info CONSTANT)
    Q_PROPERTY(QString arrowForward READ arrowForward CONSTANT)
    Q_PROPERTY(QString pdfFile READ pdfFile CONSTANT)
    /// The apple silhouette of the Apple sign-in button, white, as an image source.
    Q_PROPERTY(QUrl appleLogo READ appleLogo CONSTANT)

public:
    explicit AppIcons(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static AppIcons *create(QQmlEngine *engine, QJSEngine *);

    static QString family();
    static QString alert() { return iconGlyph(IconRole::alert); }
    static QString readingWidth() { return iconGlyph(IconRole::readingWidth); }
    static QString warning() { return iconGlyph(IconRole::warning); }
    static QString success() { return iconGlyph(IconRole::success); }
    static QString notice() { return iconGlyph(IconRole::notice); }
    static QString edit() { return iconGlyph(IconRole::edit); }
    static QString copy() { return iconGlyph(IconRole::copy); }
    static QString check() { return iconGlyph(IconRole::check); }
    static QString ticked() { return iconGlyph(IconRole::ticked); }
    static QString unticked() { return iconGlyph(IconRole::unticked); }
    static QString expanded() { return iconGlyph(IconRole::expanded); }
    static QString collapsed() { return iconGlyph(IconRole::collapsed); }
    static QString menu() { return iconGlyph(IconRole::menu); }
    static QString back() { return iconGlyph(IconRole::back); }
    static QString paneOpen() { return iconGlyph(IconRole::paneOpen); }
    static QString paneClosed() { return iconGlyph(IconRole::paneClosed); }
    static QString search() { return iconGlyph(IconRole::search); }
    static QString clear() { return iconGlyph(IconRole::clear); }
    static QString sort() { return iconGlyph(IconRole::sort); }
    static QString select() { return iconGlyph(IconRole::select); }
    static QString moveToFolder() { return iconGlyph(IconRole::moveToFolder); }
    static QString remove() { return iconGlyph(IconRole::remove); }
    static QString folder() { return iconGlyph(IconRole::folder); }
    static QString defaultFolder() { return iconGlyph(IconRole::defaultFolder); }
    static QString library() { return iconGlyph(IconRole::library); }
    static QString chats() { return iconGlyph(IconRole::chats); }
    static QString unifiedChat() { return iconGlyph(IconRole::unifiedChat); }
    static QString trash() { return iconGlyph(IconRole::trash); }
    static QString settings() { return iconGlyph(IconRole::settings); }
    static QString add() { return iconGlyph(IconRole::add); }
    static QString chevronRight() { return iconGlyph(IconRole::chevronRight); }
    static QString hint() { return iconGlyph(IconRole::hint); }
    static QString externalLink() { return iconGlyph(IconRole::externalLink); }
    static QString play() { return iconGlyph(IconRole::play); }
    static QString pause() { return iconGlyph(IconRole::pause); }
    static QString replay5() { return iconGlyph(IconRole::replay5); }
    static QString forward5() { return iconGlyph(IconRole::forward5); }
    static QString wifiOff() { return iconGlyph(IconRole::wifiOff); }
    static QString cloudOff() { return iconGlyph(IconRole::cloudOff); }
    static QString script() { return iconGlyph(IconRole::script); }
    static QString audioFile() { return iconGlyph(IconRole::audioFile); }
    static QString notes() { return iconGlyph(IconRole::notes); }
    static QString toc() { return iconGlyph(IconRole::toc); }
    static QString more() { return iconGlyph(IconRole::more); }
    static QString pin() { return iconGlyph(IconRole::pin); }
    static QString send() { return iconGlyph(IconRole::send); }
    static QString info() { return iconGlyph(IconRole::info); }
    static QString arrowForward() { return iconGlyph(IconRole::arrowForward); }
    static QString pdfFile() { return iconGlyph(IconRole::pdfFile); }
    static QUrl appleLogo() { return QUrl(QStringLiteral("qrc:/tavoni/theme/apple_logo.svg")); }
};

/// The icons of one run.
extern const state::Provider<AppIcons> appIconsProvider;

} // namespace tavoni
