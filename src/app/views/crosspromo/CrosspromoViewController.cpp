/*
 * Builds the cross-promotion screen in code. It has a drawn logo, two titles, and rows of icon,
 * name and download button for the top and bottom tags. viewDidLoad creates, styles, localizes and
 * lays out the views in that order, and the top and bottom offsets depend on fromTabBar. Each
 * button keeps its tag, and the press handlers map the tag back to an App, log the click with the
 * opening source and open its download link. Closing only notifies the delegate.
 */
#include "app/views/crosspromo/CrosspromoViewController.h"

#include "app/tools/HeartrateStyleSheet.h"
#include "app/tools/LinkOpener.h"
#include "app/tools/Tools.h"
#include "app/views/CloseCrossImage.h"
#include "app/views/crosspromo/CrosspromoViewControllerDelegate.h"
#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "platform/Format.h"
#include "platform/ui/Button.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "stylesheet/KDStyleSheet.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// Stretched as the background of every download button.
const QString CrosspromoViewController::kDownloadButtonImageName = QStringLiteral("download_btn");
const QString CrosspromoViewController::kCampaign = QStringLiteral("cross_promo_v1");
// Filled in by analyticsClickedMessageForApp with the opening source and then the app's event
// label.
const QString CrosspromoViewController::kClickedEventFormat = QStringLiteral("CrossPromo.%@.Clicked(%@)");
// Stored on the buttons and mapped back by topApp; rows are built and placed in this order.
const QList<int> CrosspromoViewController::kTopTags = {1, 2};
// Placed two to a line, so 11 and 12 share the first line and 21 and 22 the second.
const QList<int> CrosspromoViewController::kBottomTags = {11, 12, 21, 22};

namespace {
const QString kAfterSessionOpened = QStringLiteral("CrossPromo.AfterSession.Opened");
const QString kTabbarOpened = QStringLiteral("CrossPromo.Tabbar.Opened");
const QString kSettingsOpened = QStringLiteral("CrossPromo.Settings.Opened");
const QString kAfterSessionSource = QStringLiteral("AfterSession");
const QString kTabbarSource = QStringLiteral("Tabbar");
const QString kSettingsSource = QStringLiteral("Settings");
// Cap inset in points on each side, so the corners keep their shape when the image is stretched to
// 96 by 28.
constexpr double kDownloadImageInset = 5;
constexpr int kLogoSize = 56;
constexpr int kIconSize = 44;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 28;
constexpr int kTitleHeight = 22;
constexpr int kMargin = 20;

// One of the palette's six icon colours ("$appIconColor1" ... "$appIconColor6"), chosen by the name.
QColor iconColor(const QString &name)
{
    // Example: "ab" hashes to 97*31 + 98 = 3105, and 3105 % 6 = 3 picks "$appIconColor4". Unsigned
    // overflow wraps, so long names still give 0 to 5.
    constexpr uint kIconColors = 6;
    uint hash = 0;
    for (QChar c : name)
        hash = hash * 31 + c.unicode();
    return HeartrateStyleSheet::colorForVariableName(QStringLiteral("$appIconColor%1").arg(hash % kIconColors + 1));
}

// An application's icon drawn in code: a rounded square in the application's colour with its initial.
QPixmap appIcon(const QString &name, double scale)
{
    Drawing drawing(QSizeF(kIconSize, kIconSize), scale);
    QPainter &painter = drawing.painter();
    QPainterPath square;
    // Corner radius 10 on the 44-point square.
    square.addRoundedRect(QRectF(0, 0, kIconSize, kIconSize), 10, 10);
    painter.fillPath(square, iconColor(name));
    painter.setPen(HeartrateStyleSheet::colorForVariableName(QStringLiteral("$white")));
    painter.setFont(Font::boldSystemFont(24));
    // Only the first character, upper-cased, is drawn, so an empty name draws no letter.
    painter.drawText(QRectF(0, 0, kIconSize, kIconSize), Qt::AlignCenter, name.left(1).toUpper());
    return drawing.pixmap();
}

// The maker's emblem: a disc in the palette's "$heartColor" with a white pulse line.
QPixmap logo(double scale)
{
    Drawing drawing(QSizeF(kLogoSize, kLogoSize), scale);
    QPainter &painter = drawing.painter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(HeartrateStyleSheet::colorForVariableName(QStringLiteral("$heartColor")));
    painter.drawEllipse(QRectF(0, 0, kLogoSize, kLogoSize));
    // Points are in the 56-point logo's own coordinates: a flat line at y = 30 with one spike up
    // and one down.
    QPainterPath pulse(QPointF(8, 30));
    pulse.lineTo(20, 30);
    pulse.lineTo(25, 18);
    pulse.lineTo(31, 40);
    pulse.lineTo(36, 26);
    pulse.lineTo(39, 30);
    pulse.lineTo(48, 30);
    painter.setPen(QPen(HeartrateStyleSheet::colorForVariableName(QStringLiteral("$white")), 3, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pulse);
    return drawing.pixmap();
}

QString displayName(const QString &urlName)
{
    // Example: urlName "abc" shows as "Abc PRO".
    return urlName.left(1).toUpper() + urlName.mid(1) + QStringLiteral(" PRO");
}
}

CrosspromoViewController::CrosspromoViewController(QObject *parent) : ViewController(parent)
{
}

CrosspromoViewControllerDelegate *CrosspromoViewController::delegate() const
{
    return m_delegate.get();
}

void CrosspromoViewController::setDelegate(CrosspromoViewControllerDelegate *delegate)
{
    m_delegate.set(delegate);
}

CrosspromoViewController::App CrosspromoViewController::topApp(int tag)
{
    // Every tag other than 1 gives the second app, so a top button always has a target.
    if (tag == 1)
        return {QStringLiteral("kordaventPRO"), QStringLiteral("kordavent")};
    return {QStringLiteral("vantacorPRO"), QStringLiteral("vantacor")};
}

std::optional<CrosspromoViewController::App> CrosspromoViewController::bottomApp(int tag)
{
    switch (tag) {
    case 11: return App{QStringLiteral("quendalPRO"), QStringLiteral("quendal")};
    case 12: return App{QStringLiteral("morveskPRO"), QStringLiteral("morvesk")};
    case 21: return App{QStringLiteral("pelurinPRO"), QStringLiteral("pelurin")};
    case 22: return App{QStringLiteral("zorbattPRO"), QStringLiteral("zorbatt")};
    default: return std::nullopt;
    }
}

QString CrosspromoViewController::analyticsClickedMessageForApp(const QString &label) const
{
    // The after-session flag outranks the tab-bar flag, and with neither set the source is the
    // settings.
    const QString source = m_afterSession ? kAfterSessionSource : (m_fromTabBar ? kTabbarSource : kSettingsSource);
    return Format::formatOr(kClickedEventFormat, {source, label}, QString());
}

void CrosspromoViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Views must exist before applyStyle touches them. The button background is set after styling,
    // so it is applied over whatever the sheet set.
    setupViews();
    applyStyle();
    const Image background = Image::named(kDownloadButtonImageName)
                                 .resizableImageWithCapInsets(QMarginsF(kDownloadImageInset, kDownloadImageInset,
                                                                        kDownloadImageInset, kDownloadImageInset));
    for (Button *button : topButtons() + bottomButtons())
        button->setBackgroundImage(background, Button::Normal);
    // For a tab the close button is hidden. Unless Tools::isIphone5() is true, the offsets go from
    // 10 and 12 to -5 and -8, which moves the logo up 15 points and the top title up 35.
    if (m_fromTabBar) {
        m_closeButton->setHidden(true);
        if (!Tools::isIphone5()) {
            m_topTitleTop -= 20;
            m_logoBottom -= 15;
        }
    } else {
        m_closeButton->setHidden(false);
    }
    localizeUI();
    // Laid out at once so contentHeight is known as soon as the view loads, not only after the
    // first layout pass.
    layoutViews();
}

CrosspromoViewController::Row CrosspromoViewController::makeRow(int tag, bool top)
{
    View *root = view();
    // An unknown bottom tag gets the empty urlName of a default App; pressing its button opens
    // nothing.
    const QString urlName = top ? topApp(tag).urlName : bottomApp(tag).value_or(App{}).urlName;
    Row row;
    row.icon = new ImageView(root);
    row.urlName = urlName;
    row.name = new Label(root);
    row.name->setText(displayName(urlName));
    row.button = new Button(root, Button::Custom);
    // The tag is how the press handler finds the app again.
    row.button->setTag(tag);
    root->addSubview(row.icon);
    root->addSubview(row.name);
    root->addSubview(row.button);
    Button *button = row.button;
    // Each button is wired to its group's handler, which reads the tag back.
    if (top)
        button->addAction([this, button] { topDownloadButtonPressed(button); });
    else
        button->addAction([this, button] { bottomDownloadButtonPressed(button); });
    return row;
}

void CrosspromoViewController::setupViews()
{
    View *root = view();
    m_logoView = new ImageView(root);
    m_topTitleLabel = new Label(root);
    m_bottomTitleLabel = new Label(root);
    m_closeButton = new Button(root, Button::Custom);
    for (QWidget *child : std::initializer_list<QWidget *>{m_logoView, m_topTitleLabel, m_bottomTitleLabel, m_closeButton})
        root->addSubview(child);
    // The close press goes through closedButtonPressed, which leaves dismissal to the delegate.
    m_closeButton->addAction([this] { closedButtonPressed(); });
    for (int tag : kTopTags)
        m_topRows.append(makeRow(tag, true));
    for (int tag : kBottomTags)
        m_bottomRows.append(makeRow(tag, false));
}

void CrosspromoViewController::applyStyle()
{
    // Both titles shrink their font to fit their width, down to 11 points; the app names below go
    // down to 9.
    for (Label *title : {m_topTitleLabel.data(), m_bottomTitleLabel.data()}) {
        title->setTextAlignment(Qt::AlignHCenter);
        title->setAdjustsFontSizeToFitWidth(true);
        title->setMinimumFontSize(11);
    }
    for (const QList<Row> *rows : {&m_topRows, &m_bottomRows}) {
        for (const Row &row : *rows) {
            row.name->setAdjustsFontSizeToFitWidth(true);
            row.name->setMinimumFontSize(9);
            row.icon->setContentMode(ImageView::ScaleAspectFit);
            // The icon is drawn at scale 2 from the urlName, so each app's colour and initial
            // follow from its name alone.
            row.icon->setImage(Image(appIcon(row.urlName, 2.0)));
        }
    }
    // Only the bottom names are centred, since each sits under its icon; the top names sit
    // left-aligned beside theirs.
    for (const Row &row : std::as_const(m_bottomRows))
        row.name->setTextAlignment(Qt::AlignHCenter);
    m_logoView->setImage(Image(logo(2.0)));
    // The cross takes the palette's "$textColorDark", drawn at scale 2.
    m_closeButton->setImage(Image(closeCrossImage(2.0, HeartrateStyleSheet::colorForVariableName(QStringLiteral("$textColorDark")))));
    // Colours and fonts come from the application's sheet: the screen ("CrosspromoViewController")
    // and each control ("CrosspromoViewController.<outlet>"; the rows' name labels share
    // "...appNameLabel", the download buttons "...downloadButton"); the drawn pictures take the
    // palette's colours.
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("CrosspromoViewController");
    sheet->styleElementWithStyles(view(), name);
    sheet->styleElementWithStyles(m_topTitleLabel, name + QStringLiteral(".topTitleLabel"));
    sheet->styleElementWithStyles(m_bottomTitleLabel, name + QStringLiteral(".bottomTitleLabel"));
    sheet->styleElementWithStyles(m_closeButton, name + QStringLiteral(".closeButton"));
    for (const QList<Row> *rows : {&m_topRows, &m_bottomRows}) {
        for (const Row &row : *rows) {
            sheet->styleElementWithStyles(row.name, name + QStringLiteral(".appNameLabel"));
            sheet->styleElementWithStyles(row.button, name + QStringLiteral(".downloadButton"));
        }
    }
}

void CrosspromoViewController::localizeUI()
{
    // The same localized title goes on every download button, top and bottom.
    const QString download = KDLocalizedString(QStringLiteral("Download"), QStringLiteral("Download"));
    for (Button *button : topButtons() + bottomButtons())
        button->setTitle(download, Button::Normal);
    m_topTitleLabel->setText(KDLocalizedString(QStringLiteral("Get our premium apps now!"),
                                               QStringLiteral("Get our premium apps now! - title text")));
    m_bottomTitleLabel->setText(KDLocalizedString(QStringLiteral("Discover our Fitness Collection"),
                                                  QStringLiteral("Discover our Fitness Collection - title of the maker's fitness app collection")));
}

void CrosspromoViewController::viewDidLayoutSubviews()
{
    layoutViews();
}

void CrosspromoViewController::layoutViews()
{
    // Before viewDidLoad has built the views there is nothing to place.
    if (!m_logoView)
        return;
    // The content (logo to the last row of buttons) is centred in the screen, at most a tall screen
    // high; its height is what the placement needs, measured by placing it once at the top.
    m_contentHeight = placeViews(0);
    const int h = view()->height();
    // A view taller than kTallScreenHeight still centres the content in its first
    // kTallScreenHeight points. Content taller than that space is pinned to the top by the max
    // with 0. The second pass returns the same height, because every position is relative to top.
    placeViews(std::max(0, (std::min(h, Tools::kTallScreenHeight) - m_contentHeight) / 2));
}

int CrosspromoViewController::placeViews(int top)
{
    const int w = view()->width();
    // The close button is a fixed 44-point square near the top right, whatever top is.
    m_closeButton->setFrame(QRect(w - 50, 20, 44, 44));

    // m_logoBottom works as the gap above the logo. With the default 10 and top 0, the logo spans
    // y 10 to 66.
    const int logoBottom = top + kLogoSize + m_logoBottom;
    m_logoView->setFrame(QRect((w - kLogoSize) / 2, logoBottom - kLogoSize, kLogoSize, kLogoSize));
    // With the default 12, the top title starts at 78.
    int y = logoBottom + m_topTitleTop;
    m_topTitleLabel->setFrame(QRect(kMargin, y, w - 2 * kMargin, kTitleHeight));
    y += kTitleHeight + 10;
    for (const Row &row : std::as_const(m_topRows)) {
        row.icon->setFrame(QRect(kMargin, y, kIconSize, kIconSize));
        const int nameLeft = kMargin + kIconSize + 12;
        const int buttonLeft = w - kMargin - kButtonWidth;
        // Each name fills the space between icon and button, less a 4-point gap. In a 320-wide
        // view it runs from x 76 to 200.
        row.name->setFrame(QRect(nameLeft, y, buttonLeft - nameLeft - 4, kIconSize));
        // The button is centred on the 44-point icon, 8 points down.
        row.button->setFrame(QRect(buttonLeft, y + (kIconSize - kButtonHeight) / 2, kButtonWidth, kButtonHeight));
        y += kIconSize + 10;
    }
    // An extra 8 points separates the top rows from the bottom title.
    y += 8;
    m_bottomTitleLabel->setFrame(QRect(kMargin, y, w - 2 * kMargin, kTitleHeight));
    y += kTitleHeight + 10;
    // Two columns split the width inside the margins, and each cell centres its icon, name and
    // button.
    const int column = (w - 2 * kMargin) / 2;
    int bottom = y;
    for (int i = 0; i < m_bottomRows.size(); ++i) {
        const Row &row = m_bottomRows[i];
        const int x = kMargin + (i % 2) * column;
        // Each line of cells takes 44 + 16 + 28 + 20 = 108 points, so cells 2 and 3 start 108
        // below cells 0 and 1.
        const int cellTop = y + (i / 2) * (kIconSize + 16 + kButtonHeight + 20);
        row.icon->setFrame(QRect(x + (column - kIconSize) / 2, cellTop, kIconSize, kIconSize));
        row.name->setFrame(QRect(x, cellTop + kIconSize + 2, column, 16));
        row.button->setFrame(QRect(x + (column - kButtonWidth) / 2, cellTop + kIconSize + 20, kButtonWidth, kButtonHeight));
        // QRect::bottom() is the last pixel row, so +1 gives the edge below it.
        bottom = std::max(bottom, row.button->frame().bottom() + 1);
    }
    // With the default offsets the content measures 458 points at any width: top rows end at 218,
    // the bottom title at 258, and the last buttons end at 458.
    return bottom - top;
}

void CrosspromoViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The opening is logged on every appearance, with the same source priority as the click
    // events.
    if (m_afterSession)
        KDEventLog::sharedLog().logEvent(kAfterSessionOpened);
    else if (m_fromTabBar)
        KDEventLog::sharedLog().logEvent(kTabbarOpened);
    else
        KDEventLog::sharedLog().logEvent(kSettingsOpened);
}

void CrosspromoViewController::closedButtonPressed()
{
    // Without a live delegate the close press does nothing, because the screen never dismisses
    // itself.
    if (CrosspromoViewControllerDelegate *d = delegate())
        d->crosspromoViewControllerClosed(*this);
}

void CrosspromoViewController::topDownloadButtonPressed(Button *button)
{
    if (!button)
        return;
    openApp(topApp(button->tag()));
}

void CrosspromoViewController::bottomDownloadButtonPressed(Button *button)
{
    if (!button)
        return;
    // A tag bottomApp does not know is ignored.
    if (const std::optional<App> app = bottomApp(button->tag()))
        openApp(*app);
}

void CrosspromoViewController::openApp(const App &app)
{
    KDEventLog::sharedLog().logEvent(analyticsClickedMessageForApp(app.eventLabel));
    // Tools builds the link from the urlName and kCampaign, and it is opened from this view.
    LinkOpener::open(Tools::downloadAppUrlWithAppName(app.urlName, true, kCampaign), view());
}

QList<Button *> CrosspromoViewController::topButtons() const
{
    QList<Button *> buttons;
    for (const Row &row : m_topRows)
        buttons.append(row.button);
    return buttons;
}

QList<Button *> CrosspromoViewController::bottomButtons() const
{
    QList<Button *> buttons;
    for (const Row &row : m_bottomRows)
        buttons.append(row.button);
    return buttons;
}
