/*
 * Holds a bar item's title, image, style, enabled flag, action and optional custom view. Every
 * setter emits changed so that a bar showing the item can redraw it. Background images come from
 * two maps: one belonging to the item, keyed by control state, and one shared process-wide, keyed
 * by a style/state pair. trigger is the single path from a tap to the triggered signal and the
 * action.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

#include <QCoreApplication>
#include <map>

namespace {
// A function-local static, so all items share one map, created on first use.
std::map<std::pair<int, int>, Image> &appearance()
{
    static std::map<std::pair<int, int>, Image> images;
    return images;
}
// Chosen outside the Style values so back-button images never collide with a style's key.
const int kBackStyle = 100;

QString systemTitle(BarButtonItem::SystemItem item)
{
    switch (item) {
    case BarButtonItem::SystemDone: return QStringLiteral("Done");
    case BarButtonItem::SystemCancel: return QStringLiteral("Cancel");
    case BarButtonItem::SystemEdit: return QStringLiteral("Edit");
    case BarButtonItem::SystemSave: return QStringLiteral("Save");
    case BarButtonItem::SystemAdd: return QStringLiteral("+");
    }
    // Reached for no listed system item; the title is then empty.
    return QString();
}
}

BarButtonItem::BarButtonItem(const QString &title, Style style, std::function<void()> action, QObject *parent)
    : QObject(parent), m_title(title), m_style(style), m_action(std::move(action))
{
}

// Done and Save get the Done style; Cancel, Edit and Add are Bordered.
BarButtonItem::BarButtonItem(SystemItem item, std::function<void()> action, QObject *parent)
    : QObject(parent), m_title(systemTitle(item)), m_style(item == SystemDone || item == SystemSave ? Done : Bordered),
      m_action(std::move(action))
{
}

BarButtonItem::BarButtonItem(View *customView, QObject *parent)
    : QObject(parent), m_customView(customView)
{
}

BarButtonItem::~BarButtonItem()
{
    // The view is deleted only while no widget is its parent; a view already destroyed leaves the
    // guarded pointer null and nothing is deleted.
    if (m_customView && !m_customView->parentWidget())
        delete m_customView.data();
}

void BarButtonItem::setTitle(const QString &title)
{
    m_title = title;
    Q_EMIT changed();
}

void BarButtonItem::setImage(const Image &image)
{
    m_image = image;
    Q_EMIT changed();
}

void BarButtonItem::setStyle(Style style)
{
    m_style = style;
    Q_EMIT changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    Q_EMIT changed();
}

Image BarButtonItem::backgroundImageForState(int state) const
{
    const auto it = m_backgroundImages.find(state);
    return it == m_backgroundImages.end() ? Image() : it->second;
}

void BarButtonItem::setBackgroundImage(const Image &image, int state)
{
    // Erasing the entry, rather than storing a null image, removes the state from the map
    // entirely.
    if (image.isNull())
        m_backgroundImages.erase(state);
    else
        m_backgroundImages[state] = image;
    Q_EMIT changed();
}

void BarButtonItem::trigger()
{
    // A disabled item emits nothing and runs no action.
    if (!m_enabled)
        return;
    // Listeners of triggered run before the action.
    Q_EMIT triggered();
    if (m_action) {
        auto action = m_action; // the action may delete this item
        action();
    }
}

void BarButtonItem::setAppearanceBackgroundImage(const Image &image, Style style, int state)
{
    // A null image is stored as an entry, and the lookup returns it null either way.
    appearance()[{int(style), state}] = image;
}

Image BarButtonItem::appearanceBackgroundImage(Style style, int state)
{
    const auto it = appearance().find({int(style), state});
    return it == appearance().end() ? Image() : it->second;
}

void BarButtonItem::setAppearanceBackButtonBackgroundImage(const Image &image, int state)
{
    appearance()[{kBackStyle, state}] = image;
}

Image BarButtonItem::appearanceBackButtonBackgroundImage(int state)
{
    const auto it = appearance().find({kBackStyle, state});
    return it == appearance().end() ? Image() : it->second;
}

void BarButtonItem::resetAppearance()
{
    // Clears style images and back-button images together.
    appearance().clear();
}
