#include "support/Screenshots.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

// --- Allowances ---

PictureAllowances &PictureAllowances::overlap(const QString &first, const QString &second, const QString &why)
{
    m_rules.append({Kind::Overlap, first, second, why});
    return *this;
}

PictureAllowances &PictureAllowances::elides(const QString &view, const QString &why)
{
    m_rules.append({Kind::Elides, view, {}, why});
    return *this;
}

PictureAllowances &PictureAllowances::outside(const QString &view, const QString &why)
{
    m_rules.append({Kind::Outside, view, {}, why});
    return *this;
}

bool PictureAllowances::names(const QWidget *view, const QString &name)
{
    return view->objectName() == name || view->inherits(name.toLatin1().constData());
}

bool PictureAllowances::mayOverlap(const QWidget *first, const QWidget *second) const
{
    for (const Rule &rule : m_rules) {
        if (rule.kind != Kind::Overlap)
            continue;
        if ((names(first, rule.first) && names(second, rule.second)) || (names(first, rule.second) && names(second, rule.first)))
            return true;
    }
    return false;
}

bool PictureAllowances::mayElide(const QWidget *view) const
{
    for (const Rule &rule : m_rules) {
        if (rule.kind == Kind::Elides && names(view, rule.first))
            return true;
    }
    return false;
}

bool PictureAllowances::mayLieOutside(const QWidget *view) const
{
    for (const Rule &rule : m_rules) {
        if (rule.kind == Kind::Outside && names(view, rule.first))
            return true;
    }
    return false;
}

// --- The check ---

namespace {

// Half a point: text measured in fractional points may touch the edge without being cut.
constexpr qreal kSlack = 0.5;
// No bound at all.
constexpr QRect kEverywhere(QPoint(-(1 << 24), -(1 << 24)), QPoint(1 << 24, 1 << 24));

QString shownText(const QWidget *view)
{
    if (const auto *label = qobject_cast<const Label *>(view))
        return label->text();
    if (const auto *button = qobject_cast<const Button *>(view))
        return button->titleForState(button->state());
    if (const auto *segments = qobject_cast<const SegmentedControl *>(view)) {
        QStringList titles;
        for (int i = 0; i < segments->numberOfSegments(); ++i)
            titles << segments->titleForSegmentAtIndex(i);
        return titles.join(QLatin1Char('|'));
    }
    return {};
}

QString nameOf(const QWidget *view)
{
    QString name = QString::fromLatin1(view->metaObject()->className());
    if (!view->objectName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(view->objectName());
    return name;
}

// The view, what it shows and where (in the picture's points), with its parent and its screen.
QString describe(const QWidget *view, const QRect &inPicture)
{
    QString text = nameOf(view);
    const QString shown = shownText(view);
    if (!shown.isEmpty())
        text += QStringLiteral(" text \"%1\"").arg(shown);
    text += QStringLiteral(" at (%1,%2 %3x%4)").arg(inPicture.x()).arg(inPicture.y()).arg(inPicture.width()).arg(inPicture.height());
    if (view->parentWidget())
        text += QStringLiteral(" in %1").arg(nameOf(view->parentWidget()));
    for (const QWidget *up = view; up; up = up->parentWidget()) {
        const auto *asView = qobject_cast<const View *>(up);
        if (asView && asView->viewController()) {
            text += QStringLiteral(" of %1").arg(QString::fromLatin1(asView->viewController()->metaObject()->className()));
            break;
        }
    }
    return text;
}

// A button that draws nothing (no title, image, background or border): a touch surface laid over
// what it makes clickable.
bool isTouchSurface(const Button *button)
{
    const int state = button->state();
    const QColor background = button->backgroundColor();
    return button->type() == Button::Custom && button->titleForState(state).isEmpty() && button->imageForState(state).isNull()
        && button->backgroundImageForState(state).isNull() && (!background.isValid() || background.alpha() == 0)
        && button->borderWidth() <= 0;
}

// What the overlap rule compares: views that show text or take input. Pictures are left out: they
// lie under text and controls by design (backgrounds, frames, shadows).
bool isControl(const QWidget *view)
{
    if (const auto *label = qobject_cast<const Label *>(view))
        return !label->text().isEmpty();
    if (const auto *button = qobject_cast<const Button *>(view))
        return !isTouchSurface(button);
    return qobject_cast<const TextField *>(view) || qobject_cast<const TextView *>(view)
        || qobject_cast<const Switch *>(view) || qobject_cast<const SegmentedControl *>(view)
        || qobject_cast<const PickerView *>(view) || qobject_cast<const DatePicker *>(view)
        || qobject_cast<const ActivityIndicatorView *>(view);
}

// Views whose children move under them by design (scrolled or carried round): only clipped.
bool movesItsContent(const QWidget *view)
{
    return qobject_cast<const ScrollView *>(view) || qobject_cast<const CarouselView *>(view);
}

class LayoutCheck {
public:
    LayoutCheck(const QWidget &root, const PictureAllowances &allowances)
        : m_root(root), m_allowances(allowances), m_rootShown(root.isVisible())
    {
    }

    QStringList run()
    {
        visit(&m_root, QPoint(0, 0), m_root.rect(), kEverywhere, m_root.rect());
        return m_faults;
    }

private:
    // Whether the view is drawn when its parent is: not hidden (before the root is first shown,
    // every child still counts as hidden unless it was hidden on purpose) and not transparent.
    bool drawn(const QWidget *view) const
    {
        if (view->isWindow())
            return false;
        const bool hidden = m_rootShown ? view->isHidden() : view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (hidden)
            return false;
        const auto *asView = qobject_cast<const View *>(view);
        return asView && asView->alpha() >= 0.01;
    }

    void fault(const QWidget *view, const QPoint &origin, const QString &what)
    {
        m_faults << QStringLiteral("%1: %2").arg(describe(view, QRect(origin, view->size())), what);
    }

    // `origin`: where `view` lies in the root; `visible`: the part of the root it may draw on (its
    // ancestors clip it); `scrolled`: the part left by the ancestors that move their content (what
    // they hide is hidden by design); `fixed`: the part left by the ancestors below the nearest one
    // that moves its content (above it, what they hide has been moved there by design too).
    void visit(const QWidget *view, const QPoint &origin, const QRect &visible, const QRect &scrolled, const QRect &fixed)
    {
        checkText(view, origin, fixed);
        QList<const QWidget *> children;
        for (const QObject *object : view->children()) {
            const auto *child = qobject_cast<const QWidget *>(object);
            if (!child || !drawn(child) || child->size().isEmpty())
                continue;
            if (!visible.intersects(child->geometry().translated(origin)))
                continue; // scrolled away or clipped off: not in the picture
            children << child;
        }
        const bool moves = movesItsContent(view);
        const QRect here(origin, view->size());
        const QRect childScrolled = moves ? scrolled & here : scrolled;
        const QRect childFixed = moves ? kEverywhere : fixed & here;
        for (qsizetype i = 0; i < children.size(); ++i) {
            const QWidget *child = children[i];
            const QRect area = child->geometry().translated(origin);
            if (!m_root.rect().contains(area & childScrolled) && !m_allowances.mayLieOutside(child))
                fault(child, area.topLeft(), QStringLiteral("reaches beyond the picture (%1x%2)").arg(m_root.width()).arg(m_root.height()));
            if (!isControl(child))
                continue;
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                const QWidget *other = children[j];
                if (!isControl(other) || !child->geometry().intersects(other->geometry()))
                    continue;
                const QString what = describe(other, other->geometry().translated(origin));
                if (!m_allowances.mayOverlap(child, other)) {
                    fault(child, area.topLeft(), QStringLiteral("overlaps %1").arg(what));
                    continue;
                }
                // Frames that may overlap still keep each one's text clear of what the other draws.
                for (const auto &[mine, theirs] : {std::pair(child, other), std::pair(other, child)}) {
                    const QRectF text = measureText(mine).drawn.translated(mine->pos());
                    if (text.intersects(drawnArea(theirs).translated(theirs->pos())))
                        fault(mine, mine->pos() + origin, QStringLiteral("its text runs into %1").arg(describe(theirs, theirs->geometry().translated(origin))));
                }
            }
        }
        for (const QWidget *child : children) {
            const QRect area = child->geometry().translated(origin);
            visit(child, area.topLeft(), visible & area, childScrolled, childFixed);
        }
    }

    // What a view draws, in its own coordinates: a label on a clear ground only its text, any
    // other control its whole frame.
    static QRectF drawnArea(const QWidget *view)
    {
        const auto *label = qobject_cast<const Label *>(view);
        const bool clearGround = label && (!label->backgroundColor().isValid() || label->backgroundColor().alpha() == 0);
        return clearGround ? measureText(label).drawn : QRectF(view->rect());
    }

    // Text must show whole: within its view, and not cut off by an ancestor that does not scroll.
    void checkTextArea(const QWidget *view, const QPoint &origin, const QRectF &text, const QRect &fixed)
    {
        const QRectF area = text.translated(origin);
        if (!QRectF(fixed).adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(area))
            fault(view, origin, QStringLiteral("its text (%1,%2 %3x%4) is cut off by an enclosing view (%5,%6 %7x%8)")
                                    .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
                                    .arg(fixed.x()).arg(fixed.y()).arg(fixed.width()).arg(fixed.height()));
    }

    void checkText(const QWidget *view, const QPoint &origin, const QRect &fixed)
    {
        if (const auto *label = qobject_cast<const Label *>(view))
            checkLabel(label, origin, fixed);
        else if (const auto *button = qobject_cast<const Button *>(view))
            checkButton(button, origin, fixed);
        else if (const auto *segments = qobject_cast<const SegmentedControl *>(view))
            checkSegments(segments, origin);
    }

    // Where one line of text lands when drawn centred vertically in `box` with `alignment`: as wide
    // as its advance (at most the box), as high as its ink (the glyphs, not the font's line).
    static QRectF oneLine(const QFontMetricsF &metrics, const QString &text, const QRectF &box, int alignment)
    {
        const qreal width = qMin(metrics.horizontalAdvance(text), box.width());
        qreal x = box.left();
        if (alignment & Qt::AlignHCenter)
            x += (box.width() - width) / 2;
        else if (alignment & Qt::AlignRight)
            x += box.width() - width;
        const qreal baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
        const QRectF ink = metrics.tightBoundingRect(text);
        return QRectF(x, baseline + ink.top(), width, ink.height());
    }

    struct Wrapped {
        int lines = 0;
        qreal widest = 0; // the widest line (wider than the width when a word does not fit)
        qreal height = 0;
    };
    // Text wrapped at word boundaries to `width`, as a label of several lines draws it.
    static Wrapped wrap(const QFont &font, const QString &text, qreal width)
    {
        Wrapped wrapped;
        QString lines = text;
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator); // as QPainter::drawText breaks them
        QTextLayout layout(lines, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++wrapped.lines;
            wrapped.widest = qMax(wrapped.widest, line.naturalTextWidth());
            wrapped.height += line.height();
        }
        layout.endLayout();
        return wrapped;
    }

    // What a label or button draws of its text, in its own coordinates.
    struct Text {
        QRectF drawn;      // where the text lands (its letters, within the view)
        qreal needed = 0;  // the width it needs (on one line; the widest line when wrapped)
        qreal room = 0;    // the width it has
        Wrapped wrapped;   // for a label of several lines
    };
    static Text measureText(const QWidget *view)
    {
        Text text;
        if (const auto *label = qobject_cast<const Label *>(view)) {
            if (label->text().isEmpty())
                return text;
            const QFontMetricsF metrics(label->effectiveFont());
            const QRectF bounds(label->rect());
            text.room = bounds.width();
            if (label->numberOfLines() == 1) {
                text.needed = metrics.horizontalAdvance(label->text());
                text.drawn = oneLine(metrics, label->text(), bounds, label->textAlignment());
                return text;
            }
            text.wrapped = wrap(label->effectiveFont(), label->text(), bounds.width());
            text.needed = text.wrapped.widest;
            const qreal width = qMin(text.needed, bounds.width());
            qreal x = 0;
            if (label->textAlignment() & Qt::AlignHCenter)
                x = (bounds.width() - width) / 2;
            else if (label->textAlignment() & Qt::AlignRight)
                x = bounds.width() - width;
            text.drawn = QRectF(x, (bounds.height() - text.wrapped.height) / 2, width, text.wrapped.height);
        } else if (const auto *button = qobject_cast<const Button *>(view)) {
            const QString title = button->titleForState(button->state());
            if (title.isEmpty())
                return text;
            const QRectF content = QRectF(button->rect()).marginsRemoved(QMarginsF(button->contentEdgeInsets()));
            const QFontMetricsF metrics(button->font());
            const qreal imageWidth = button->imageForState(button->state()).size().width();
            text.needed = metrics.horizontalAdvance(title) + imageWidth;
            // The button draws a title whole while it overruns its content by at most a point.
            text.room = content.width() + 1;
            // The image and the title are centred together; the title follows the image.
            const qreal left = content.center().x() - qMin(text.needed, text.room) / 2 + imageWidth;
            text.drawn = oneLine(metrics, title, QRectF(left, content.top(), content.right() + 1 - left, content.height()), Qt::AlignLeft);
        }
        return text;
    }

    void checkLabel(const Label *label, const QPoint &origin, const QRect &fixed)
    {
        if (label->text().isEmpty())
            return;
        const Text text = measureText(label);
        const QRectF bounds(label->rect());
        const int lines = label->numberOfLines();
        if (text.needed > text.room + kSlack && (lines != 1 || !m_allowances.mayElide(label))) {
            fault(label, origin, lines == 1 ? QStringLiteral("its text is cut: it needs %1 points of width").arg(text.needed)
                                            : QStringLiteral("a word of its text is wider than the label (%1 points)").arg(text.needed));
        }
        if (lines > 1 && text.wrapped.lines > lines && !m_allowances.mayElide(label))
            fault(label, origin, QStringLiteral("its text needs %1 lines, it has %2").arg(text.wrapped.lines).arg(lines));
        else if ((text.drawn.top() < bounds.top() - kSlack || text.drawn.bottom() > bounds.bottom() + kSlack) && !m_allowances.mayElide(label))
            fault(label, origin, QStringLiteral("its text is cut: it needs %1 points of height").arg(text.drawn.height()));
        checkTextArea(label, origin, text.drawn & bounds, fixed);
    }

    void checkButton(const Button *button, const QPoint &origin, const QRect &fixed)
    {
        if (button->titleForState(button->state()).isEmpty())
            return;
        const Text text = measureText(button);
        if (text.needed > text.room && !m_allowances.mayElide(button))
            fault(button, origin, QStringLiteral("its title is cut: it needs %1 points of width, it has %2").arg(text.needed).arg(text.room));
        if (text.drawn.top() < -kSlack || text.drawn.bottom() > button->height() + kSlack)
            fault(button, origin, QStringLiteral("its title is cut: its letters need %1 points of height").arg(text.drawn.height()));
        checkTextArea(button, origin, text.drawn & QRectF(button->rect()), fixed);
    }

    void checkSegments(const SegmentedControl *segments, const QPoint &origin)
    {
        const QFontMetricsF metrics(segments->font());
        for (int i = 0; i < segments->numberOfSegments(); ++i) {
            const QString title = segments->titleForSegmentAtIndex(i);
            // The control keeps 4 points clear on each side of a title.
            const qreal room = segments->rectForSegment(i).width() - 8;
            if (metrics.horizontalAdvance(title) > room + kSlack && !m_allowances.mayElide(segments))
                fault(segments, origin, QStringLiteral("the title \"%1\" is cut: %2 points of room").arg(title).arg(room));
        }
    }

    const QWidget &m_root;
    const PictureAllowances &m_allowances;
    const bool m_rootShown;
    QStringList m_faults;
};

} // namespace

QStringList layoutFaults(const QWidget &root, const PictureAllowances &allowances)
{
    return LayoutCheck(root, allowances).run();
}

void expectSoundLayout(const QWidget &root, const PictureAllowances &allowances)
{
    for (const QString &fault : layoutFaults(root, allowances))
        ADD_FAILURE() << fault.toStdString();
}

QStringList shownTexts(const QWidget &root)
{
    QStringList texts;
    for (const QWidget *view : root.findChildren<const QWidget *>()) {
        if (!view->isVisibleTo(&root) || !(qobject_cast<const Label *>(view) || qobject_cast<const Button *>(view)))
            continue;
        const QString text = shownText(view);
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

// --- Pictures ---

Picture checkedPicture(QWidget &root, const PictureAllowances &allowances)
{
    expectSoundLayout(root, allowances);
    if (const auto *window = qobject_cast<const Window *>(&root))
        return Picture(window->snapshot());
    const qreal scale = DeviceProfile::current().screenScale;
    QImage image(root.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    root.render(&image);
    return Picture(image);
}

void saveScreenshot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("KD_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QImage savePicture(QWidget &root, const QString &name, const PictureAllowances &allowances)
{
    SCOPED_TRACE(name.toStdString());
    QImage image = checkedPicture(root, allowances).image();
    saveScreenshot(image, name);
    return image;
}

const QList<QSize> &phoneScreenSizes()
{
    static const QList<QSize> sizes{QSize(320, 568), QSize(320, 480)};
    return sizes;
}

void screenshotsAtBothSizes(const QString &name, const std::function<Picture(const QSize &screen)> &draw)
{
    const DeviceProfile saved = DeviceProfile::current();
    for (const QSize &size : phoneScreenSizes()) {
        const QString picture = name + QStringLiteral("-%1").arg(size.height());
        SCOPED_TRACE(picture.toStdString());
        DeviceProfile profile = saved;
        profile.screenSizePoints = size;
        DeviceProfile::setCurrent(profile);
        saveScreenshot(draw(size).image(), picture);
    }
    DeviceProfile::setCurrent(saved);
}

void screenPicturesAtBothSizes(const QString &name, const std::function<ViewController *()> &make,
                               const std::function<void(ViewController *, Window &)> &check, const PictureAllowances &allowances)
{
    screenshotsAtBothSizes(name, [&](const QSize &) {
        Window window;
        ViewController *screen = make();
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        for (int i = 0; i < 3; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
        if (check)
            check(screen, window);
        return checkedPicture(window, allowances);
    });
}
