#pragma once
// Pictures of screens, and the layout check that every picture gets.
//
// Every picture a test takes goes through `checkedPicture` (the only way to make a `Picture`) or
// `savePicture`, so the layout of what it shows is checked whether or not anyone looks at it:
//   - each visible view lies inside the picture (what a scrolling view or a carousel hides of its
//     content is hidden by design);
//   - a label's text fits its frame at the font it is drawn with, on as many lines as it may use,
//     and no enclosing view cuts it off; so does a button's title (beside its image), and a
//     segmented control's titles fit their segments;
//   - visible sibling controls (labels with text, buttons, text inputs, switches, segments,
//     pickers, spinners) do not overlap.
// A screen whose design breaks one of these on purpose says so at the call site with a named
// `PictureAllowances` entry and its reason. Each finding is a test failure that names the view
// (class, object name, text, its parent and screen) and its geometry in the picture.
//
// The pictures go to $KD_SCREENSHOT_DIR/<name>.png when that variable names a folder. The helpers
// below run a drawing at both phone screen sizes (320 x 568 and 320 x 480 points, `<name>-568.png`
// and `<name>-480.png`): the device profile carries the size while the drawing runs, so windows and
// screens made inside it take that size; the profile is restored afterwards.
#include "platform/DeviceProfile.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Wait.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Exceptions to the layout check, each named and explained where the picture is taken. A view is
// named by its object name or its class (or a base class).
class PictureAllowances {
public:
    // The two views may overlap (either way round).
    PictureAllowances &overlap(const QString &first, const QString &second, const QString &why);
    // The label's text may be cut with an ellipsis (one line) or lose its last lines (several);
    // a button's title may run past its content.
    PictureAllowances &elides(const QString &view, const QString &why);
    // The view may reach beyond the picture.
    PictureAllowances &outside(const QString &view, const QString &why);

    bool mayOverlap(const QWidget *first, const QWidget *second) const;
    bool mayElide(const QWidget *view) const;
    bool mayLieOutside(const QWidget *view) const;

    // Whether `name` names `view` (object name or class).
    static bool names(const QWidget *view, const QString &name);

private:
    enum class Kind { Overlap, Elides, Outside };
    struct Rule {
        Kind kind;
        QString first;
        QString second;
        QString why;
    };
    QList<Rule> m_rules;
};

// The layout faults of what `root` shows (empty when there are none), one line each.
QStringList layoutFaults(const QWidget &root, const PictureAllowances &allowances = {});
// Adds a test failure for each layout fault of `root`.
void expectSoundLayout(const QWidget &root, const PictureAllowances &allowances = {});

// The texts that `root` shows: of its visible labels and buttons, in the order of the view tree.
QStringList shownTexts(const QWidget &root);

// A picture whose layout was checked.
class Picture {
public:
    const QImage &image() const { return m_image; }

private:
    friend Picture checkedPicture(QWidget &root, const PictureAllowances &allowances);
    explicit Picture(QImage image) : m_image(std::move(image)) {}
    QImage m_image;
};

// Checks the layout of `root` and draws it: a window as the phone shows it (`Window::snapshot`),
// any other view at the phone's scale on a white ground. Failures name the picture through the
// caller's trace (the helpers below set it).
Picture checkedPicture(QWidget &root, const PictureAllowances &allowances = {});
// Checks, draws and saves `root` as <name>.png; answers the picture.
QImage savePicture(QWidget &root, const QString &name, const PictureAllowances &allowances = {});
// Saves an image that is no view of ours as <name>.png: a picture the code makes, or what the
// display server shows of a window that `savePicture` has just checked.
void saveScreenshot(const QImage &image, const QString &name);

const QList<QSize> &phoneScreenSizes();

// `draw` makes the picture for the size the profile now holds (through `checkedPicture`), and may
// check more of its layout there.
void screenshotsAtBothSizes(const QString &name, const std::function<Picture(const QSize &screen)> &draw);

// A screen made by `make` shown alone in a new window at each phone size, settled, checked and
// photographed; `check` may look at more of it (its layout on that screen) first.
void screenPicturesAtBothSizes(const QString &name, const std::function<ViewController *()> &make,
                               const std::function<void(ViewController *, Window &)> &check = {},
                               const PictureAllowances &allowances = {});
