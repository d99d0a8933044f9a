#pragma once
// The base of every view of the screen layer: a QWidget measured in points (1 widget unit = 1 point;
// the window draws at the display's pixel ratio) with the properties screens and the style-sheet
// engine set: background colour, alpha, hidden, frame, corner radius, border, user interaction and
// an autoresizing mask.
//
// Geometry lives in one place: `layoutSubviews()` runs whenever the view's size changes (and on
// `layoutIfNeeded()`); when the view is a view controller's root view, the controller's
// `viewDidLayoutSubviews()` follows. Children with an autoresizing mask follow their parent's size
// changes by the phone platform's rules before `layoutSubviews()` runs.
//
// `alpha`, `frame`, `center` and `backgroundColor` are animatable: set inside an Animator block they
// animate instead of jumping (see Animator). Main thread only. A view owns its children (Qt parent).
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/ui/ViewController.h"

class View : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(qreal alpha READ alpha WRITE setAlpha)
    Q_PROPERTY(bool hidden READ isHidden WRITE setHidden)
    Q_PROPERTY(QRect frame READ frame WRITE setFrame)
    Q_PROPERTY(QPoint center READ center WRITE setCenter)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(bool userInteractionEnabled READ isUserInteractionEnabled WRITE setUserInteractionEnabled)
    Q_PROPERTY(int autoresizingMask READ autoresizingMask WRITE setAutoresizingMask)
    Q_PROPERTY(int tag READ tag WRITE setTag)

public:
    enum Autoresizing {
        AutoresizingNone = 0,
        FlexibleLeftMargin = 1 << 0,
        FlexibleWidth = 1 << 1,
        FlexibleRightMargin = 1 << 2,
        FlexibleTopMargin = 1 << 3,
        FlexibleHeight = 1 << 4,
        FlexibleBottomMargin = 1 << 5,
        FlexibleMargins = FlexibleLeftMargin | FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin,
        FlexibleSize = FlexibleWidth | FlexibleHeight,
    };
    Q_ENUM(Autoresizing)

    explicit View(QWidget *parent = nullptr);
    View(const QRect &frame, QWidget *parent);
    ~View() override;

    // Clear (invalid or transparent) draws nothing: the parent shows through.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);

    QRect frame() const { return geometry(); }
    void setFrame(const QRect &frame);
    QRect bounds() const { return rect(); }
    QPoint center() const { return geometry().center(); }
    void setCenter(const QPoint &center);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);

    // Off: touches and clicks pass through to what lies below (the activity HUD uses this).
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled);

    int autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(int mask) { m_autoresizingMask = mask; }

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Adds `view` as the top-most child (re-parenting it when it had another parent) and shows it.
    void addSubview(QWidget *view);
    // Detaches the view from its parent; the caller owns it afterwards (or deletes it).
    void removeFromSuperview();
    View *superview() const;
    void bringSubviewToFront(QWidget *view);
    void sendSubviewToBack(QWidget *view);

    // The size that fits the content within `size`; the base answers its current size.
    virtual QSize sizeThatFits(const QSize &size) const;
    void sizeToFit();

    // Text inputs: the control that holds the keyboard is the first responder. The base never is.
    virtual bool isFirstResponder() const { return false; }
    // Gives the keyboard up (a control's delegate may refuse); answers whether it was given up.
    virtual bool resignFirstResponder() { return true; }
    // Resigns every first responder in this view and below it; with `force`, also those whose
    // delegate refuses. Answers whether none is left.
    bool endEditing(bool force);

    // Lays out now (layoutSubviews, then the controller's viewDidLayoutSubviews).
    void layoutIfNeeded();
    // Asks for a layout on the next turn of the main queue (coalesced).
    void setNeedsLayout();

    // The view controller whose root view this is, or null.
    ViewController *viewController() const { return m_controller; }

    // Applies the phone platform's autoresizing rule for one axis: the flexible parts of (leading
    // margin, length, trailing margin) share `delta` in proportion to their sizes (equally when all
    // are zero). Returns the new (position, length). Exposed for tests.
    static std::pair<int, int> autoresizeAxis(int position, int length, int parentLength, int delta,
                                              bool flexibleLeading, bool flexibleLength, bool flexibleTrailing);

protected:
    // Places the children; the base does nothing. Runs on every size change.
    virtual void layoutSubviews() {}

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Draws the background and border; subclasses that paint call it first.
    void drawBackground(QPainter &painter);
    // Ends editing without asking a delegate (endEditing with force); text inputs override it.
    virtual void endEditingWithoutAsking() {}

private:
    friend class ViewController;
    void setViewController(ViewController *controller) { m_controller = controller; }
    void applyAlpha(qreal alpha);
    void updateMouseTransparency();
    void autoresizeChildren(const QSize &oldSize, const QSize &newSize);
    void runLayout();

    QColor m_backgroundColor;
    qreal m_alpha = 1.0;
    qreal m_cornerRadius = 0;
    qreal m_borderWidth = 0;
    QColor m_borderColor = Qt::black;
    bool m_userInteraction = true;
    bool m_layoutQueued = false;
    int m_autoresizingMask = AutoresizingNone;
    int m_tag = 0;
    QSize m_layoutSize;
    QPointer<ViewController> m_controller;
};
