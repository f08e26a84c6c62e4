#include "platform/state/container.h"

#include "platform/async/guard.h"
#include "platform/state/slot.h"

#include <QThread>

#include <algorithm>

namespace tavoni::state {

using detail::Build;
using detail::Slot;

Container::Container(Overrides overrides, QObject *parent)
    : QObject(parent)
    , m_overrides(std::move(overrides.m_factories))
{
}

Container::~Container()
{
    m_closing = true;
    std::vector<Slot *> built;
    for (auto &[provider, slots] : m_slots) {
        for (auto &slot : slots) {
            if (slot->build)
                built.push_back(slot.get());
        }
    }
    // Newest first: a notifier's dispose hook may still use what it watched, which was always built before it.
    std::sort(built.begin(), built.end(), [](Slot *a, Slot *b) { return a->build->serial > b->build->serial; });
    for (Slot *slot : built)
        disposeBuild(slot);
    m_slots.clear();
}

QObject *Container::readAny(const ProviderBase &provider, const QVariant &key)
{
    assertOwnThread();
    if (m_closing)
        return nullptr;
    return instanceOf(slotFor(provider, key));
}

Subscription Container::listenAny(const ProviderBase &provider, const QVariant &key, std::function<void()> onReplaced)
{
    assertOwnThread();
    if (m_closing)
        return {};
    Slot *slot = slotFor(provider, key);
    Subscription subscription = subscribe(slot, std::move(onReplaced), nullptr);
    instanceOf(slot);
    return subscription;
}

void Container::invalidateAny(const ProviderBase &provider, const QVariant &key)
{
    assertOwnThread();
    if (Slot *slot = findSlot(provider, key))
        invalidateSlot(slot);
}

QObject *Container::existingAny(const ProviderBase &provider, const QVariant &key) const
{
    assertOwnThread();
    const Slot *slot = findSlot(provider, key);
    return slot && slot->build ? slot->build->instance : nullptr;
}

void Container::invalidateEveryAny(const ProviderBase &provider)
{
    assertOwnThread();
    const auto found = m_slots.find(&provider);
    if (found == m_slots.end())
        return;
    // Invalidating may add or drop slots of the family, so the keys are taken first and looked up again.
    QList<QVariant> keys;
    for (const auto &slot : found->second) {
        if (slot->build)
            keys.append(slot->key);
    }
    for (const QVariant &key : std::as_const(keys))
        invalidateAny(provider, key);
}

Slot *Container::findSlot(const ProviderBase &provider, const QVariant &key) const
{
    const auto found = m_slots.find(&provider);
    if (found == m_slots.end())
        return nullptr;
    // A linear search: families live by key only while watched, so few instances exist at a time.
    for (const auto &slot : found->second) {
        if (slot->key == key)
            return slot.get();
    }
    return nullptr;
}

Slot *Container::slotFor(const ProviderBase &provider, const QVariant &key)
{
    if (Slot *slot = findSlot(provider, key))
        return slot;
    auto slot = std::make_unique<Slot>();
    slot->provider = &provider;
    slot->key = key;
    return m_slots[&provider].emplace_back(std::move(slot)).get();
}

QObject *Container::instanceOf(Slot *slot)
{
    assertOwnThread();
    if (m_closing)
        return nullptr;
    const ProviderBase &provider = *slot->provider;
    if (slot->creating)
        qFatal("[state] provider \"%s\" depends on itself", qPrintable(provider.name()));
    if (slot->build)
        return slot->build->instance;

    auto build = std::make_shared<Build>();
    build->container = this;
    build->slot = slot;
    build->keepAlive = provider.lifetime() == Lifetime::KeepAlive;
    slot->build = build;
    slot->creating = true;

    const auto overridden = m_overrides.find(&provider);
    const ProviderBase::Factory &factory = overridden != m_overrides.end() ? overridden->second : provider.factory();
    Ref ref(build);
    QObject *instance = nullptr;
    try {
        instance = factory(ref, slot->key);
    } catch (...) {
        slot->creating = false;
        disposeBuild(slot);
        if (slot->holders.empty())
            queueCheck(slot);
        throw;
    }
    slot->creating = false;
    if (!instance)
        qFatal("[state] provider \"%s\" made no instance", qPrintable(provider.name()));
    instance->setParent(this);
    build->instance = instance;
    // Numbered when finished, so whatever it watched is numbered before it.
    build->serial = m_nextId++;
    if (slot->holders.empty() && !build->keepAlive)
        queueCheck(slot);
    return instance;
}

QObject *Container::watchFrom(Build &watcher, const ProviderBase &provider, const QVariant &key)
{
    assertOwnThread();
    Slot *slot = slotFor(provider, key);
    if (slot == watcher.slot)
        qFatal("[state] provider \"%s\" watches itself", qPrintable(provider.name()));
    watcher.watched.push_back(subscribe(slot, {}, watcher.slot));
    return instanceOf(slot);
}

Subscription Container::subscribe(Slot *slot, std::function<void()> onReplaced, Slot *dependent)
{
    const quint64 id = m_nextId++;
    slot->holders.emplace(id, detail::Holder { std::move(onReplaced), dependent });
    return Subscription(this, slot, id);
}

void Container::release(Slot *slot, quint64 id)
{
    // While closing, slots go all at once and nothing is left to dispose later.
    if (m_closing)
        return;
    assertOwnThread();
    slot->holders.erase(id);
    if (slot->holders.empty())
        queueCheck(slot);
}

void Container::invalidateSlot(Slot *slot)
{
    assertOwnThread();
    // A slot still in its factory has nothing to dispose yet; one already invalidating is a dependency cycle
    // closing on itself.
    if (!slot->build || slot->creating || slot->invalidating)
        return;
    ++m_invalidating;
    slot->invalidating = true;
    std::vector<quint64> ids;
    for (const auto &[id, holder] : slot->holders)
        ids.push_back(id);
    for (quint64 id : ids) {
        const auto holder = slot->holders.find(id);
        if (holder != slot->holders.end() && holder->second.dependent)
            invalidateSlot(holder->second.dependent);
    }
    disposeBuild(slot);
    slot->invalidating = false;
    for (quint64 id : ids)
        m_notices.emplace_back(slot, id);
    // A listener told while what its notifier watched is still being disposed would read again and build on the
    // old instance; the listeners are told once the outermost invalidation has disposed everything.
    if (--m_invalidating == 0)
        tellListeners();
    if (slot->holders.empty())
        queueCheck(slot);
}

void Container::tellListeners()
{
    const auto notices = std::exchange(m_notices, {});
    // Holders may leave or arrive while they are told; each is looked up again.
    for (const auto &[slot, id] : notices) {
        const auto holder = slot->holders.find(id);
        if (holder == slot->holders.end() || !holder->second.onReplaced)
            continue;
        const std::function<void()> tell = holder->second.onReplaced;
        // One listener that fails must not leave the ones after it bound to the disposed instance.
        async::guard(QStringLiteral("[state] "), tell);
    }
}

void Container::disposeBuild(Slot *slot)
{
    const std::shared_ptr<Build> build = std::move(slot->build);
    build->alive = false;
    const auto hooks = std::move(build->disposeHooks);
    for (const auto &hook : hooks)
        hook();
    const auto watched = std::move(build->watched);
    QObject *instance = std::exchange(build->instance, nullptr);
    if (!instance)
        return;
    if (m_closing)
        delete instance;
    else
        instance->deleteLater();
}

void Container::queueCheck(Slot *slot)
{
    if (slot->checkQueued || m_closing)
        return;
    slot->checkQueued = true;
    QMetaObject::invokeMethod(
        this, async::guarded(QStringLiteral("[state] "), [this, slot] { check(slot); }), Qt::QueuedConnection);
}

void Container::check(Slot *slot)
{
    slot->checkQueued = false;
    if (!slot->holders.empty() || slot->creating)
        return;
    if (slot->build && slot->build->keepAlive)
        return;
    if (slot->build)
        disposeBuild(slot);
    // A dispose hook may have read or listened to this very provider again.
    if (slot->build || !slot->holders.empty())
        return;
    const ProviderBase *provider = slot->provider;
    auto &slots = m_slots[provider];
    std::erase_if(slots, [slot](const std::unique_ptr<Slot> &held) { return held.get() == slot; });
    if (slots.empty())
        m_slots.erase(provider);
}

void Container::assertOwnThread() const
{
    if (QThread::currentThread() != thread())
        qFatal("[state] the provider container was used from another thread");
}

} // namespace tavoni::state
