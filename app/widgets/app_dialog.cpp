/*
 * Turns a question into a property map for a QML surface, opens it through ModalHost and converts
 * the value it closes with into a typed answer. Handlers stay in C++: QML gets a label, variant
 * and enabled flag per action and reports a press by index, which ActionRelay looks up in its own
 * list. The confirm and danger questions build on show, while the text question opens a different
 * surface and needs no relay.
 */
#include "app/widgets/app_dialog.h"

#include "app/theme/app_icons.h"
#include "app/theme/palette.h"
#include "app/widgets/app_button_style.h"
#include "app/widgets/dialog_answers.h"
#include "app/widgets/modal_host.h"
#include "platform/async/guard.h"

#include <QQmlComponent>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace tavoni {

namespace {

// The warning glyph of the icon font, shown before the title of a destructive question.
const QString kWarningGlyph = iconGlyph(IconRole::warning);

// Runs the handler of the pressed button and closes the dialog when the handler answers with a value.
class ActionRelay : public QObject
{
    Q_OBJECT

public:
    // The surface is both the QObject parent, which deletes the relay along with it, and the
    // object whose closeWith is invoked later.
    ActionRelay(QObject *surface, QList<AppDialogAction> actions)
        : QObject(surface)
        , m_actions(std::move(actions))
    {
    }

public Q_SLOTS:
    void trigger(int index)
    {
        // A failing handler leaves the dialog open, as one that answers with nothing does.
        async::guard(QStringLiteral("[Dialog] "), [this, index] {
            // The index arrives from QML, so it is checked before the lookup; an empty handler is
            // skipped because calling an empty std::function throws.
            if (index < 0 || index >= m_actions.size() || !m_actions[index].handler)
                return;
            const std::optional<QVariant> closeWith = m_actions[index].handler();
            if (closeWith)
                QMetaObject::invokeMethod(parent(), "closeWith", Q_ARG(QVariant, *closeWith));
        });
    }

private:
    QList<AppDialogAction> m_actions;
};

// Keeps the order of `actions`, since an entry's position here is the index that
// ActionRelay::trigger receives back.
QVariantList describe(const QList<AppDialogAction> &actions)
{
    QVariantList described;
    for (const AppDialogAction &action : actions) {
        described.append(QVariantMap {
            { QStringLiteral("label"), action.label },
            { QStringLiteral("variant"), int(appButtonVariantFor(action.variant)) },
            { QStringLiteral("enabled"), bool(action.handler) },
        });
    }
    return described;
}

// Takes the future by value so that it lives in the coroutine's frame; a reference to the caller's
// temporary would dangle after the first suspension.
QCoro::Task<bool> answerOfConfirm(async::Future<QVariant> closed)
{
    const QVariant closedWith = co_await closed;
    co_return confirmAnswer(closedWith);
}

QCoro::Task<std::optional<QString>> answerOfTextInput(async::Future<QVariant> closed)
{
    const QVariant closedWith = co_await closed;
    co_return textInputAnswer(closedWith);
}

// Cancel closes with false and confirm with true, both stored as bool, the one type confirmAnswer
// accepts.
QList<AppDialogAction> cancelThenConfirm(const QString &confirmLabel, AppDialogActionVariant::Value confirmVariant,
    const QString &cancelLabel = QStringLiteral("취소"))
{
    return {
        AppDialogAction::closing(cancelLabel, false, AppDialogActionVariant::Ghost),
        AppDialogAction::closing(confirmLabel, true, confirmVariant),
    };
}

} // namespace

AppDialogAction AppDialogAction::closing(QString label, QVariant value, AppDialogActionVariant::Value variant)
{
    // The handler returns an engaged optional even when `value` is an invalid QVariant, so
    // pressing this button closes the dialog whatever it carries.
    return { std::move(label), [value = std::move(value)] { return std::optional<QVariant>(value); }, variant };
}

async::Future<QVariant> AppDialog::show(
    QQuickItem *context, const QString &title, QList<AppDialogAction> actions, AppDialogOptions options)
{
    // describe has to read `actions` here, before the list is moved into the callback below.
    QVariantMap properties {
        { QStringLiteral("title"), title },
        { QStringLiteral("actions"), describe(actions) },
        { QStringLiteral("barrierDismissible"), options.barrierDismissible },
    };
    // An unset option is left out of the map instead of being passed as null or zero, so the
    // surface's own default stands.
    if (options.body)
        properties.insert(QStringLiteral("body"), *options.body);
    if (options.bodyContent)
        properties.insert(QStringLiteral("bodyContent"), QVariant::fromValue(options.bodyContent));
    if (options.maxWidth)
        properties.insert(QStringLiteral("maxWidth"), *options.maxWidth);
    if (options.bodyMaxHeight)
        properties.insert(QStringLiteral("bodyMaxHeight"), *options.bodyMaxHeight);
    if (options.titleIcon) {
        properties.insert(QStringLiteral("titleIcon"), options.titleIcon->glyph);
        properties.insert(QStringLiteral("titleIconColor"), options.titleIcon->color);
    }
    // The callback is mutable because it gives its list away to the relay; it can therefore equip
    // one surface only.
    return ModalHost::open(
        context, QStringLiteral("AppDialog.qml"), properties, [actions = std::move(actions)](QObject *surface) mutable {
            auto *relay = new ActionRelay(surface, std::move(actions));
            // The surface is known here only as a QObject, so the connection is made by signature
            // text. A renamed signal or changed parameter type would fail at run time, not at
            // compile time.
            QObject::connect(surface, SIGNAL(actionTriggered(int)), relay, SLOT(trigger(int)));
        });
}

async::Future<bool> AppDialog::confirm(
    QQuickItem *context, const QString &title, const QString &body, const QString &confirmLabel)
{
    AppDialogOptions options;
    options.body = body;
    return async::toFuture(answerOfConfirm(
        show(context, title, cancelThenConfirm(confirmLabel, AppDialogActionVariant::Primary), options)));
}

async::Future<bool> AppDialog::danger(QQuickItem *context, const QString &title, const QString &body,
    const QString &confirmLabel, const QString &cancelLabel)
{
    AppDialogOptions options;
    options.body = body;
    options.titleIcon = AppDialogIcon { kWarningGlyph, palette::color(palette::danger) };
    return async::toFuture(answerOfConfirm(
        show(context, title, cancelThenConfirm(confirmLabel, AppDialogActionVariant::Danger, cancelLabel), options)));
}

async::Future<std::optional<QString>> AppDialog::textInput(QQuickItem *context, const QString &title,
    const QString &hint, const std::optional<QString> &initialText, const QString &confirmLabel,
    std::optional<int> maxLength)
{
    // Both optionals are flattened: no initial text becomes an empty string and no limit becomes
    // 0, so an explicit `maxLength` of 0 reads the same as none.
    const QVariantMap properties {
        { QStringLiteral("title"), title },
        { QStringLiteral("hint"), hint },
        { QStringLiteral("initialText"), initialText.value_or(QString()) },
        { QStringLiteral("confirmLabel"), confirmLabel },
        { QStringLiteral("maxLength"), maxLength.value_or(0) },
    };
    return async::toFuture(
        answerOfTextInput(ModalHost::open(context, QStringLiteral("TextInputDialog.qml"), properties)));
}

} // namespace tavoni

#include "app_dialog.moc"
