/*
 * Shows a Facebook or Twitter compose sheet: a card with a coloured title bar, Cancel and Post, a
 * ruled text area, up to three stacked attachment frames, a paper clip and a character count, laid
 * over a snapshot of the screen it covers. Text, images and links can be set only until the view
 * loads; a post must be given, through setPost or takeContentOfPost, before Post can publish. On
 * appearing, a gradient fades in over the presenting screen and then moves into this view beneath
 * the card; on disappearing it moves back, fades out and is deleted. Post publishes the copied
 * post in the background and handles the result back on the main queue: a failure restores the
 * button and shows an alert, and success slides the card off the top, dismisses the sheet and then
 * calls the completion handler.
 */
#include "social/compose/WQFacebookComposeViewController.h"

#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Format.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "social/compose/WQFacebookSheetViews.h"
#include "social/login/KDSLogin.h"
#include "social/login/KDSTexts.h"
#include "social/post/KDSPost.h"
#include "social/request/SocialRequest.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

#include <cmath>

// Picture shown in an attachment frame for each link, since a link carries no image of its own.
const QString WQFacebookComposeViewController::kURLAttachmentImageName = QStringLiteral("socialResources.bundle/WQFacebookURLAttachment");

namespace {
// Background images for Cancel and Post; layout stretches them between 4-point left and right
// caps.
const QString kSendButtonPortrait = QStringLiteral("socialResources.bundle/WQFacebookSendButtonPortrait");
const QString kSendButtonLandscape = QStringLiteral("socialResources.bundle/WQFacebookSendButtonLandscape");
const QString kPaperClip = QStringLiteral("socialResources.bundle/WQFacebookPaperClip");
// Frames are 72 square and hold a 60-square image: 6 points in from each side and 2 points higher
// than centred.
constexpr int kFrameSize = 72;
constexpr int kFrameImageSize = 60;
// Gray while the count is zero or more, red once the text runs past the limit.
const QColor kCountGray(140, 140, 140);
const QColor kCountRed = QColor::fromRgbF(0.64, 0.32, 0.32);
}

WQFacebookComposeViewController::WQFacebookComposeViewController(Mode mode, QObject *parent)
    : ViewController(parent)
    , m_mode(mode)
{
}

WQFacebookComposeViewController::~WQFacebookComposeViewController()
{
    // A gradient still parented to the presenting screen would outlive this sheet, so it is
    // deleted here. One already moved into the sheet's own view shares the card's parent and is
    // left alone.
    if (m_gradientView && m_gradientView->parent() != (m_cardView ? m_cardView->parent() : nullptr))
        m_gradientView->deleteLater();
}

void WQFacebookComposeViewController::setPost(const std::shared_ptr<KDSPost> &post)
{
    // Keeps whatever copy() returns rather than the caller's post; a null post clears it.
    m_post = post ? post->copy() : nullptr;
}

void WQFacebookComposeViewController::takeContentOfPost(const std::shared_ptr<KDSPost> &post)
{
    // post must not be null, because it is dereferenced below. Text and image are ignored once the
    // view has loaded, while the link is still accepted.
    setPost(post);
    setInitialText(post->message().value_or(QString()));
    for (const QString &url : post->urlStrings())
        addURL(url);
    for (const QImage &image : post->images())
        addImage(image);
}

bool WQFacebookComposeViewController::setInitialText(const QString &text)
{
    // Once loaded, the text lives in the text view, so the stored text would never be shown.
    if (isViewLoaded())
        return false;
    m_text = text;
    return true;
}

bool WQFacebookComposeViewController::addImage(const QImage &image)
{
    // Only one image is kept: the list is emptied first, so even a refused image drops the earlier
    // one.
    m_images.clear();
    if (image.isNull() || isViewLoaded())
        return false;
    m_images.append(image);
    return true;
}

bool WQFacebookComposeViewController::addURL(const QString &url)
{
    // Only the last link is kept. A null string is refused, but an empty one is accepted. Unlike
    // images, links can still be added after the view loads, and the frames are refreshed at once.
    m_urls.clear();
    if (url.isNull())
        return false;
    m_urls.append(url);
    if (isViewLoaded())
        updateAttachments();
    return true;
}

bool WQFacebookComposeViewController::removeAllImages()
{
    // Refused after the view loads, when the frames already show the images.
    if (isViewLoaded())
        return false;
    m_images.clear();
    return true;
}

bool WQFacebookComposeViewController::addImageWithURL(const QUrl &)
{
    // Images are only taken directly through addImage; a URL is always refused.
    return false;
}

QString WQFacebookComposeViewController::text() const
{
    // Before the view loads, the text given to setInitialText; after, whatever the user has typed.
    return m_textView ? m_textView->text() : m_text;
}

int WQFacebookComposeViewController::charactersAvailable() const
{
    const QString current = text();
    if (m_mode == Mode::Twitter) {
        // What the tweet will carry: the text, then a space and each link of the post.
        int length = int(current.size());
        for (const QString &url : m_post ? m_post->urlStrings() : m_urls)
            length += 1 + int(url.size());
        return kMaximumCharacters - length;
    }
    // For Facebook, each attachment costs kCharactersPerAttachment. When the text is empty but
    // attachments lowered the count, one character is given back.
    int available = kMaximumCharacters - kCharactersPerAttachment * attachmentsCount() - int(current.size());
    if (available < kMaximumCharacters && current.isEmpty())
        available += 1;
    return available;
}

void WQFacebookComposeViewController::updateCharacterCount()
{
    if (!m_characterCountLabel)
        return;
    const int count = charactersAvailable();
    m_characterCountLabel->setText(QString::number(count));
    if (m_mode == Mode::Twitter) {
        // The tweet sheet counts as the user types; Post stays, and an over-long tweet is refused
        // with its reason when sent.
        m_characterCountLabel->setTextColor(count < 0 ? kCountRed : kCountGray);
        return;
    }
    // A negative count disables Post. An untouched sheet stays at exactly kMaximumCharacters,
    // which also keeps Post disabled.
    if (count < 0) {
        m_characterCountLabel->setTextColor(kCountRed);
        m_sendButton->setEnabled(false);
    } else {
        m_characterCountLabel->setTextColor(kCountGray);
        m_sendButton->setEnabled(count != kMaximumCharacters);
    }
}

QImage WQFacebookComposeViewController::titleBarImage(int width) const
{
    // The network's blue bar with its two top corners rounded (radius 13); none before the card
    // has a width (painting on an empty image is refused with a warning).
    if (width <= 0)
        return QImage();
    // A 44-point-high bar; the second argument, 2, is passed to Drawing with the size.
    Drawing canvas(QSizeF(width, 44), 2);
    QPainter &painter = canvas.painter();
    // Straight bottom and sides; each top corner is a quadratic curve from 13 points down the side
    // to 13 points along the top.
    QPainterPath mask;
    mask.moveTo(0, 44);
    mask.lineTo(0, 13);
    mask.quadTo(0, 0, 13, 0);
    mask.lineTo(width - 13, 0);
    mask.quadTo(width, 0, width, 13);
    mask.lineTo(width, 44);
    mask.closeSubpath();
    // Vertical gradient from a lighter top to a darker bottom, in blue tones that differ between
    // Twitter and Facebook.
    QLinearGradient gradient(0, 0, 0, 44);
    const bool twitter = m_mode == Mode::Twitter;
    gradient.setColorAt(0, twitter ? QColor(98, 186, 232) : QColor(110, 132, 181));
    gradient.setColorAt(1, twitter ? QColor(40, 140, 200) : QColor(59, 89, 152));
    painter.fillPath(mask, gradient);
    return canvas.image();
}

void WQFacebookComposeViewController::viewDidLoad()
{
    View *root = view();
    root->setBackgroundColor(Qt::transparent);
    // The screen the sheet covers: the presenter if there is one, otherwise the parent. Its view
    // is snapshotted and given the gradient on appearing.
    m_fromViewController = presentingViewController() ? presentingViewController() : parentViewController();

    // Holds the snapshot of the covered screen. It stays invisible until viewDidAppear, when the
    // real screen is hidden behind the sheet.
    m_backgroundImageView = new ImageView(root);
    m_backgroundImageView->setAlpha(0);
    m_backgroundImageView->setUserInteractionEnabled(false);

    m_cardView = new WQFacebookSheetCardView(root);
    m_navImage = new ImageView(m_cardView);
    m_titleLabel = new Label(m_cardView);
    m_titleLabel->setObjectName(QStringLiteral("WQFacebookComposeViewController.titleLabel"));
    m_titleLabel->setText(m_mode == Mode::Twitter ? QStringLiteral("Twitter") : QStringLiteral("Facebook"));
    m_titleLabel->setTextColor(Qt::white);
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setShadowColor(QColor(0, 0, 0, 90));

    m_cancelButton = new Button(m_cardView, Button::Custom);
    m_cancelButton->setTitle(KDSLocalizedString(QStringLiteral("Cancel")));
    m_sendButton = new Button(m_cardView, Button::Custom);
    m_sendButton->setTitle(KDSLocalizedString(QStringLiteral("Post")));
    for (Button *button : {m_cancelButton, m_sendButton}) {
        button->setTitleColor(Qt::white);
        button->setFont(Font::boldSystemFont(12));
        button->setContentEdgeInsets(QMargins(10, 0, 10, 0));
    }
    m_cancelButton->addAction([this] { cancel(); });
    m_sendButton->addAction([this] { send(); });

    m_cardHeaderLineView = new View(m_cardView);
    m_cardHeaderLineView->setBackgroundColor(QColor(180, 180, 172));

    m_textViewContainer = new View(m_cardView);
    m_textViewContainer->setBackgroundColor(Qt::transparent);
    m_ruledView = new WQRuledView(m_textViewContainer);
    m_textView = new TextView(m_textViewContainer);
    m_textView->setBackgroundColor(Qt::transparent);
    m_textView->setFont(Font::systemFont(16));
    m_textView->setText(m_text);
    m_textView->setDelegate(this);
    // Rules are spaced by the font's line spacing so that each one falls under a line of text.
    m_ruledView->setRowHeight(QFontMetricsF(m_textView->font()).lineSpacing());

    for (int i = 0; i < 3; ++i) {
        // One frame per possible attachment, with 0, -6 and -12 passed as the first argument for
        // the three frames.
        auto *frame = new WQFacebookAttachmentFrameView(i == 0 ? 0.0 : -6.0 * i, m_cardView);
        frame->resize(kFrameSize, kFrameSize);
        auto *image = new ImageView(frame);
        image->setCornerRadius(3);
        image->setHidden(true); // the frame draws its image turned with it
        m_attachmentFrameViews.append(frame);
        m_attachmentImageViews.append(image);
    }
    m_characterCountLabel = new Label(m_cardView);
    m_characterCountLabel->setFont(Font::systemFont(13));
    m_characterCountLabel->setTextColor(kCountGray);
    m_characterCountLabel->setTextAlignment(Qt::AlignRight);

    m_paperClipView = new ImageView(Image::named(kPaperClip), root);
    m_paperClipView->setObjectName(QStringLiteral("WQFacebookComposeViewController.paperClipView"));
    m_paperClipView->setUserInteractionEnabled(false);

    // Child of Post, so it appears in the button's place while Post's title is blank during
    // sending.
    m_spinner = new ActivityIndicatorView(ActivityIndicatorView::White, m_sendButton);

    // Fills the frames with whatever was added before the view loaded.
    updateAttachments();
    if (m_mode == Mode::Twitter)
        updateCharacterCount();
    m_textView->becomeFirstResponder();
}

void WQFacebookComposeViewController::textViewDidChange(TextView *)
{
    if (m_mode == Mode::Twitter)
        updateCharacterCount();
}

void WQFacebookComposeViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    View *under = m_fromViewController ? m_fromViewController->view() : nullptr;
    // With no covered screen there is no snapshot and no gradient, and both animations are
    // skipped.
    if (under) {
        // What lies under the sheet stays visible in its background once the sheet covers it.
        m_backgroundImageView->setImage(Image(under->grab()));
        m_gradientView = new WQFacebookGradientView(under);
        m_gradientView->setFrame(under->rect());
        m_gradientView->setAlpha(0);
        m_gradientView->show();
        m_gradientView->raise();
        // 0.3-second fade-in of the dimming over the covered screen while the sheet arrives.
        Animator::animate(0.3, [gradient = m_gradientView] { gradient->setAlpha(1); });
    }
    updateFramesForOrientation(Device::orientation());
    // The observer lives until viewWillDisappear resets it. A notification without a duration uses
    // Keyboard::kAnimationDuration.
    m_keyboardObserver = NotificationCenter::defaultCenter().addObserver(
        Keyboard::WillShowNotification, [this](const Notification &notification) {
            keyboardWillShow(notification.userInfo.value(Keyboard::AnimationDurationUserInfoKey, Keyboard::kAnimationDuration).toDouble());
        });
}

void WQFacebookComposeViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The snapshot now stands in for the covered screen, so the gradient can leave it.
    m_backgroundImageView->setAlpha(1);
    if (m_gradientView) {
        // Re-parented with full opacity, so the dimming looks unchanged. Stacking order from
        // bottom to top: snapshot, gradient, card.
        m_gradientView->setParent(view());
        m_gradientView->setFrame(view()->rect());
        m_gradientView->setAlpha(1);
        m_gradientView->show();
        m_gradientView->stackUnder(m_cardView);
        m_backgroundImageView->lower();
    }
}

void WQFacebookComposeViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Stops keyboard slides once the sheet is leaving.
    m_keyboardObserver.reset();
    View *under = m_fromViewController ? m_fromViewController->view() : nullptr;
    m_backgroundImageView->setHidden(true);
    if (m_gradientView && under) {
        m_gradientView->setParent(under);
        m_gradientView->setFrame(under->rect());
        m_gradientView->show();
        // Guarded pointer: if the gradient is deleted along with the screen under it during the
        // fade, the completion does nothing.
        QPointer<WQFacebookGradientView> gradient = m_gradientView;
        Animator::animate(0.3, [gradient] { gradient->setAlpha(0); }, [gradient](bool) {
            if (gradient)
                gradient->deleteLater();
        });
    }
}

void WQFacebookComposeViewController::viewDidLayoutSubviews()
{
    // Nothing is laid out before viewDidLoad has built the card.
    if (m_cardView)
        updateFramesForOrientation(Device::orientation());
}

void WQFacebookComposeViewController::updateFramesForOrientation(Device::Orientation orientation)
{
    if (!m_cardView)
        return;
    const bool landscape = orientation == Device::Orientation::LandscapeLeft || orientation == Device::Orientation::LandscapeRight;
    const QRect bounds = view()->bounds();
    // 5-point margin on each side. A 320-wide view gives a card 310 wide at x = 5.
    const int cardWidth = bounds.width() - 10;
    // Landscape uses a shorter card (150 instead of 189) placed one point above the top edge.
    // Portrait puts it 25 points down.
    const int cardTop = landscape ? -1 : 25;
    m_cardHeight = landscape ? 150 : 189;
    const int titleTop = landscape ? 5 : 9;
    const int buttonTop = landscape ? 6 : 7;
    const int headerTop = landscape ? 32 : 41;

    m_backgroundImageView->setFrame(bounds);
    if (m_gradientView && m_gradientView->parent() == view())
        m_gradientView->setFrame(bounds);
    m_cardView->setFrame(QRect((bounds.width() - cardWidth) / 2, cardTop, cardWidth, m_cardHeight));
    m_navImage->setFrame(QRect(0, 0, cardWidth, 44));
    const QImage titleBar = titleBarImage(cardWidth);
    m_navImage->setImage(titleBar.isNull() ? Image() : Image(QPixmap::fromImage(titleBar)));
    m_titleLabel->setFont(Font::boldSystemFont(landscape ? 17 : 20));
    m_titleLabel->setFrame(QRect(0, titleTop, cardWidth, m_titleLabel->sizeThatFits(QSize(cardWidth, 40)).height()));

    const Image buttonImage = Image::named(landscape ? kSendButtonLandscape : kSendButtonPortrait).stretchableImageWithLeftCapWidth(4, 0);
    const int buttonHeight = int(buttonImage.size().height());
    for (Button *button : {m_cancelButton, m_sendButton}) {
        button->setBackgroundImage(buttonImage);
        button->resize(button->sizeThatFits(QSize(120, buttonHeight)).width(), buttonHeight);
    }
    m_cancelButton->setFrame(QRect(8, buttonTop, m_cancelButton->width(), buttonHeight));
    // Post is right-aligned 8 points in from the card's right edge, mirroring Cancel on the left.
    m_sendButton->setFrame(QRect(cardWidth - 8 - m_sendButton->width(), buttonTop, m_sendButton->width(), buttonHeight));
    m_spinner->setFrame(QRect(QPoint(0, 0), ActivityIndicatorView::sizeForStyle(ActivityIndicatorView::White)));
    m_spinner->setCenter(m_sendButton->rect().center());

    m_cardHeaderLineView->setFrame(QRect(0, headerTop, cardWidth, 1));
    // QRect::bottom() is top + height - 1, so this equals headerTop: the text area starts on the
    // header line itself. Portrait height is 189 - 30 - 41 = 118, leaving 30 points below it for
    // the count.
    const int containerTop = m_cardHeaderLineView->frame().bottom() + 1 - 1;
    m_textViewContainer->setFrame(QRect(0, containerTop, cardWidth, m_cardHeight - 30 - containerTop));

    // In the root view's coordinates, so cardTop is added. Portrait gives 25 + 41 = 66.
    const int clipTop = cardTop + m_cardHeaderLineView->frame().bottom() + 1 - 1;
    // The clip's right edge juts 6 points past the card's right edge. With the card at x 5 and
    // width 310, its exclusive right edge is 315, so a clip of width w sits at x = 321 - w.
    m_paperClipView->setFrame(QRect(m_cardView->frame().right() + 1 - m_paperClipView->image().size().width() + 6, clipTop,
                                    int(m_paperClipView->image().size().width()), int(m_paperClipView->image().size().height())));
    const int clipBottom = m_paperClipView->frame().bottom() + 1;
    // Card coordinates, hence minus cardTop. The first frame's top lands 18 points below the
    // clip's bottom, 45 points in from the card's right edge.
    QPoint centre(cardWidth - 45, clipBottom - cardTop + 18 - kFrameSize / 2);
    for (WQFacebookAttachmentFrameView *frame : std::as_const(m_attachmentFrameViews)) {
        QRect rect(0, 0, kFrameSize, kFrameSize);
        rect.moveCenter(centre);
        frame->setFrame(rect);
        // Each further frame sits 4 points left of and 5 points below the one before, forming a
        // fanned stack.
        centre += QPoint(-4, 5);
    }
    // Bottom-right corner of the card, in the 30 points left below the text area.
    m_characterCountLabel->setFrame(QRect(cardWidth - 110, m_cardHeight - 26, 100, 22));
    // Must follow the container's frame, because the text and rule heights come from it.
    updateAttachments();
    // Added to the root rather than the card, so it is raised last to stay over the card and the
    // frames.
    m_paperClipView->raise();
}

void WQFacebookComposeViewController::updateAttachments()
{
    if (!m_textView)
        return;
    // Images come first, then one link picture per link. Entries beyond the third are not shown.
    QList<Image> entries;
    for (const QImage &image : std::as_const(m_images))
        entries.append(Image(QPixmap::fromImage(image)));
    for (int i = 0; i < m_urls.size(); ++i)
        entries.append(Image::named(kURLAttachmentImageName));

    // Text is narrowed by 82 points (72 + 10) while attachments show, so it never runs under the
    // frames. The rules still span the full width.
    const int textWidth = m_cardView->width() - (entries.isEmpty() ? 0 : kFrameSize + 10);
    const int containerHeight = m_textViewContainer->height();
    m_textView->setFrame(QRect(0, 6, std::max(0, textWidth), std::max(0, containerHeight - 6)));
    m_ruledView->setFrame(QRect(0, 6, m_cardView->width(), std::max(0, containerHeight - 6)));
    // The first rule falls one line below the text's top inset, under the first line of text.
    m_ruledView->setFirstLineOffset(m_textView->textContainerInset().top() + QFontMetricsF(m_textView->font()).lineSpacing());
    m_ruledView->raise(); // over the text (faint lines, no touches): the text view paints its own ground

    m_paperClipView->setHidden(entries.isEmpty());
    for (int i = 0; i < 3; ++i) {
        const bool shown = i < entries.size();
        m_attachmentFrameViews[i]->setHidden(!shown);
        m_attachmentImageViews[i]->setImage(shown ? entries[i] : Image());
        m_attachmentFrameViews[i]->setImage(shown ? entries[i] : Image());
        // Centres the 60-square image in the 72-square frame (6, 6), then lifts it 2 points to (6,
        // 4).
        m_attachmentImageViews[i]->setFrame(QRect((kFrameSize - kFrameImageSize) / 2, (kFrameSize - kFrameImageSize) / 2 - 2,
                                                  kFrameImageSize, kFrameImageSize));
    }
    // The newest frame lies underneath the first.
    for (int i = 2; i >= 0; --i)
        m_attachmentFrameViews[i]->raise();
}

void WQFacebookComposeViewController::keyboardWillShow(double duration)
{
    // The card and the clip come up from below with the keyboard.
    const int drop = view()->height() + m_cardView->frame().bottom() + 1;
    const QRect card = m_cardView->frame();
    const QRect clip = m_paperClipView->frame();
    // Both start below the screen. Example: view height 480 and a portrait card with bottom edge
    // 213 give a drop of 480 + 214 = 694.
    m_cardView->setFrame(card.translated(0, drop));
    m_paperClipView->setFrame(clip.translated(0, drop));
    // The animation back to the saved frames starts on a later pass of the main queue, after the
    // moved frames have been set, and takes the keyboard's own duration.
    MainQueue::async(bindToLifetime(this, [this, card, clip, duration] {
        Animator::animate(duration, [this, card, clip] {
            m_cardView->setFrame(card);
            m_paperClipView->setFrame(clip);
        });
    }));
}

void WQFacebookComposeViewController::restoreSendButton()
{
    // Undoes send's busy state, so that Post and Try Again can send again.
    m_spinner->stopAnimating();
    m_sendButton->setTitle(KDSLocalizedString(QStringLiteral("Post")));
    m_sendButton->setEnabled(true);
    view()->setUserInteractionEnabled(true);
    m_sending = false;
}

void WQFacebookComposeViewController::send()
{
    // Guards against a second tap while a publish is running. Without a post there is nothing to
    // publish and the sheet stays as it is.
    if (m_sending || !m_post)
        return;
    m_sending = true;
    m_sendButton->setEnabled(false);
    m_sendButton->setTitle(QString());
    m_spinner->startAnimating();
    view()->setUserInteractionEnabled(false);
    // The post carries what the user typed, including edits made after a failed try.
    m_post->setMessage(m_textView->text());
    auto ended = bindToLifetime(this, [this](int status, std::optional<KDNError> error) { publishEnded(status, error); });
    // The completion may arrive on another thread, so the result is handed to the main queue
    // before any view is touched.
    m_post->publishInBackgroundWithCompletionHandler([ended](KDSCompletionStatus status, std::optional<KDNError> error) mutable {
        MainQueue::async([ended, status, error]() mutable { ended(int(status), error); });
    });
}

void WQFacebookComposeViewController::publishEnded(int status, const std::optional<KDNError> &error)
{
    if (status == KDSCompletionStatusFailed) {
        // Every failure path restores the button first, so the sheet stays editable whichever
        // alert follows.
        restoreSendButton();
        const bool loginRefused = error && error->domain() == KDSErrorDomain
            && (error->code() == KDSErrorAccessRefused || error->code() == KDSErrorNoAccount);
        if (loginRefused)
            return; // the login has shown its alert, which leads to the accounts
        // Shows the login's own authentication-failed alert for the mode's network, when such a
        // login exists.
        if (error && error->domain() == SocialRequest::ErrorDomain && error->code() == SocialRequest::ErrorMissingCredential) {
            // The account lacks what signs its requests: the user is sent to the account.
            const int community = m_mode == Mode::Twitter ? KDSSocialCommunityTypeTwitter : KDSSocialCommunityTypeFacebook;
            if (const std::shared_ptr<KDSLogin> login = KDSLogin::loginToSocialCommunityWithType(community))
                AlertPresenter::present(login->alertViewWhenAuthenticationFailed(), view()->window());
            return;
        }
        if (error && error->domain() == KDSErrorDomain
            && (error->code() == KDSErrorMessageTooLong || error->code() == KDSErrorMissingFacebookOption)) {
            // Trying again would fail alike: the reason, and the sheet to edit.
            AlertPresenter::present(Alert::alert(KDSLocalizedString(QStringLiteral("Cannot Send Message")),
                                                 KDSLocalizedString(error->localizedDescription()), KDSLocalizedString(QStringLiteral("OK"))),
                                    view()->window());
            return;
        }
        // Any other failure is treated as a connection failure, with the typed text placed into
        // the message. If formatting fails, the message is empty.
        const QString key = m_mode == Mode::Twitter
            ? QStringLiteral("The message, \"%@\" cannot be sent because the connection to Twitter failed.")
            : QStringLiteral("The message, \"%@\" cannot be sent because the connection to Facebook failed.");
        Alert alert = Alert::alert(KDSLocalizedString(QStringLiteral("Cannot Send Message")),
                                   Format::formatOr(KDSLocalizedString(key), {m_textView->text()}, QString()),
                                   KDSLocalizedString(QStringLiteral("Cancel")), {KDSLocalizedString(QStringLiteral("Try Again"))},
                                   bindToLifetime(this, [this](int index) {
                                       // Button 0 is Cancel, which just closes the alert. Button
                                       // 1, Try Again, publishes again with the current text.
                                       if (index == 1)
                                           send();
                                   }));
        AlertPresenter::present(alert, view()->window());
        return;
    }
    m_spinner->stopAnimating();
    // Anything other than Failed or Succeeded is reported as handed over instead of posted.
    const int result = status == KDSCompletionStatusSucceeded ? ResultSentAndPosted : ResultSentAndHandedOver;
    // Moves the card and clip above the top edge: the view's height plus the card's bottom edge,
    // plus 10 points.
    const int rise = view()->height() + m_cardView->frame().bottom() + 1 + 10;
    const QRect card = m_cardView->frame().translated(0, -rise);
    const QRect clip = m_paperClipView->frame().translated(0, -rise);
    Animator::animate(0.35, [this, card, clip] {
        m_cardView->setFrame(card);
        m_paperClipView->setFrame(clip);
    }, bindToLifetime(this, [this, result](bool) {
        // The handler is copied out so that the dismissal callback needs nothing from this
        // controller. It receives the result only after the sheet is gone.
        const CompletionHandler handler = m_completionHandler;
        dismissViewControllerAnimated(true, [handler, result] {
            if (handler)
                handler(result);
        });
    }));
}

void WQFacebookComposeViewController::cancel()
{
    // On cancel, the handler runs before dismissal starts, unlike after a successful post.
    if (m_completionHandler)
        m_completionHandler(ResultCancelled);
    dismissViewControllerAnimated(true);
}
