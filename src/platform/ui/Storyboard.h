#pragma once
// The storyboard stand-in, written in code: named scenes, each a factory of a screen, an initial
// scene, and segues by identifier from a scene to another:
//   Push   — the destination is pushed on the source's navigation stack;
//   Modal  — the source presents the destination;
//   Embed  — run while the source's view loads, before its viewDidLoad: the destination becomes a
//            child whose view fills the source's container view (found by object name; the root
//            view when no name is given);
//   Custom — a function of the application does the move.
//
// An application registers its storyboards once at start-up (`registerStoryboard(name, builder)`);
// `storyboardWithName` builds one on first use and keeps it. A screen made by a storyboard knows it
// (`ViewController::storyboard()`) and its scene identifier; the storyboard lives as long as any of
// its screens. Main thread only.
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class StoryboardSegue;
class ViewController;

class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    enum class SegueKind { Push, Modal, Embed, Custom };

    using Factory = std::function<ViewController *(Storyboard &storyboard)>;
    using Builder = std::function<void(Storyboard &storyboard)>;

    struct SegueSpec {
        QString identifier;
        QString destination;
        SegueKind kind = SegueKind::Push;
        QString containerName;                            // Embed: the container view's object name
        std::function<void(StoryboardSegue &)> perform;   // Custom
    };

    static std::shared_ptr<Storyboard> create(const QString &name);
    static void registerStoryboard(const QString &name, Builder builder);
    // The registered storyboard, built once; null (with a developer warning) when none is registered.
    static std::shared_ptr<Storyboard> storyboardWithName(const QString &name);
    // Forgets registrations and built storyboards (tests).
    static void resetRegistry();

    QString name() const { return m_name; }

    void addScene(const QString &identifier, Factory factory);
    void setInitialScene(const QString &identifier) { m_initial = identifier; }
    void addSegue(const QString &sourceScene, SegueSpec segue);
    void addSegue(const QString &sourceScene, const QString &identifier, const QString &destinationScene,
                  SegueKind kind, const QString &containerName = QString());

    // A new screen of the scene (parentless; the caller or a container adopts it), or null with a
    // developer warning for an unknown identifier.
    ViewController *instantiateViewControllerWithIdentifier(const QString &identifier);
    ViewController *instantiateInitialViewController();

    const SegueSpec *segue(const QString &sourceScene, const QString &identifier) const;
    QList<SegueSpec> seguesOfScene(const QString &sourceScene) const;

private:
    explicit Storyboard(QString name) : m_name(std::move(name)) {}

    QString m_name;
    QString m_initial;
    QHash<QString, Factory> m_scenes;
    QHash<QString, QList<SegueSpec>> m_segues;
};
