/*
 * Keeps two process-wide tables: builders by name, and the storyboards already built from them.
 * storyboardWithName returns a cached storyboard or runs its builder once and caches the result.
 * Re-registering a name drops the cached copy so the next lookup rebuilds it. Each storyboard
 * holds scene factories and, per source scene, an ordered list of segues. Screens it instantiates
 * keep a shared pointer to it, which keeps the storyboard alive.
 */
#include "platform/ui/Storyboard.h"

#include "platform/ConsoleLog.h"
#include "platform/ui/ViewController.h"

namespace {
// Function-local statics are created on first use, so registering from other static initialisers
// does not depend on initialisation order.
QHash<QString, Storyboard::Builder> &builders()
{
    static QHash<QString, Storyboard::Builder> map;
    return map;
}
QHash<QString, std::shared_ptr<Storyboard>> &built()
{
    static QHash<QString, std::shared_ptr<Storyboard>> map;
    return map;
}
}

std::shared_ptr<Storyboard> Storyboard::create(const QString &name)
{
    // The constructor is private and ownership is always shared, because instantiating screens
    // needs shared_from_this.
    return std::shared_ptr<Storyboard>(new Storyboard(name));
}

void Storyboard::registerStoryboard(const QString &name, Builder builder)
{
    builders().insert(name, std::move(builder));
    // Screens built from the old storyboard keep it through their own pointers.
    built().remove(name);
}

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const QString &name)
{
    if (auto it = built().constFind(name); it != built().constEnd())
        return *it;
    const auto builder = builders().constFind(name);
    if (builder == builders().constEnd()) {
        ConsoleLog::log(QStringLiteral("Warning: no storyboard named \"%1\"").arg(name));
        return nullptr;
    }
    auto storyboard = create(name);
    (*builder)(*storyboard);
    // Cached only after the builder returns, so each registration runs its builder once.
    built().insert(name, storyboard);
    return storyboard;
}

void Storyboard::resetRegistry()
{
    builders().clear();
    built().clear();
}

void Storyboard::addScene(const QString &identifier, Factory factory)
{
    // A second factory under the same identifier replaces the first.
    m_scenes.insert(identifier, std::move(factory));
}

void Storyboard::addSegue(const QString &sourceScene, SegueSpec segue)
{
    // Duplicate identifiers are kept, and segue() finds only the first.
    m_segues[sourceScene].append(std::move(segue));
}

void Storyboard::addSegue(const QString &sourceScene, const QString &identifier, const QString &destinationScene,
                          SegueKind kind, const QString &containerName)
{
    SegueSpec spec;
    spec.identifier = identifier;
    spec.destination = destinationScene;
    spec.kind = kind;
    spec.containerName = containerName;
    addSegue(sourceScene, std::move(spec));
}

ViewController *Storyboard::instantiateViewControllerWithIdentifier(const QString &identifier)
{
    const auto factory = m_scenes.constFind(identifier);
    if (factory == m_scenes.constEnd()) {
        ConsoleLog::log(QStringLiteral("Warning: storyboard \"%1\" has no scene \"%2\"").arg(m_name, identifier));
        return nullptr;
    }
    // A factory may answer null; that screen gets no storyboard and null is returned.
    ViewController *controller = (*factory)(*this);
    if (controller) {
        controller->m_storyboard = shared_from_this();
        controller->m_storyboardIdentifier = identifier;
    }
    return controller;
}

ViewController *Storyboard::instantiateInitialViewController()
{
    // No initial scene gives null without a warning.
    return m_initial.isEmpty() ? nullptr : instantiateViewControllerWithIdentifier(m_initial);
}

const Storyboard::SegueSpec *Storyboard::segue(const QString &sourceScene, const QString &identifier) const
{
    const auto it = m_segues.constFind(sourceScene);
    if (it == m_segues.constEnd())
        return nullptr;
    for (const SegueSpec &spec : *it) {
        if (spec.identifier == identifier)
            return &spec;
    }
    return nullptr;
}

QList<Storyboard::SegueSpec> Storyboard::seguesOfScene(const QString &sourceScene) const
{
    return m_segues.value(sourceScene);
}
