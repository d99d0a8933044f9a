#pragma once
// The compose sheet: a card with a title bar, Cancel and Post, a ruled text area and a paper clip
// with at most one image and one link, over a darkened radial gradient. It does not post by itself:
// Post puts the edited text into its copy of the post and publishes it in the background; a failed
// publish keeps the sheet open ("Cannot Send Message" with "Try Again"), any other end moves the
// card away, dismisses the sheet and tells the completion handler 1 (posted) or 2 (handed to the
// post handler). Cancel tells 0, then dismisses.
//
// A publish that fails because the login was refused leaves the login's account alert alone; one
// whose account lacks a credential shows the "check your account" alert (with its way to the
// accounts); an over-long tweet or a missing Facebook app id shows its reason.
//
// In the Twitter mode the sheet stands in for the platform's tweet sheet: titled "Twitter", its
// Post publishes the Twitter background post, and the count shows, as the user types, how many of
// the tweet's 140 characters are left (the text and a space and each link of the post).
//
// Before the view is loaded the initial text and the image can be set; afterwards they are fixed.
// Main thread; the background publish answers elsewhere and its end is handed to the main queue
// through a call bound to the sheet's lifetime.
#include "network/engine/KDNError.h"
#include "platform/ui/Device.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "social/compose/WQFacebookSheetViews.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class ActivityIndicatorView;
class Button;
class ImageView;
class KDSPost;
class Label;
class TextView;
class View;
class WQFacebookAttachmentFrameView;
class WQFacebookSheetCardView;
class WQRuledView;

class WQFacebookComposeViewController : public ViewController, public TextViewDelegate {
    Q_OBJECT
public:
    enum Result { ResultCancelled = 0, ResultSentAndPosted = 1, ResultSentAndHandedOver = 2 };
    enum class Mode { Facebook, Twitter };
    enum AlertTag { kSendFailedAlertTag = 2 };

    static constexpr int kMaximumCharacters = 140;
    static constexpr int kCharactersPerAttachment = 21;
    static const QString kURLAttachmentImageName; // "socialResources.bundle/WQFacebookURLAttachment"

    explicit WQFacebookComposeViewController(Mode mode = Mode::Facebook, QObject *parent = nullptr);
    ~WQFacebookComposeViewController() override;

    Mode mode() const { return m_mode; }
    using CompletionHandler = std::function<void(int result)>;
    void setCompletionHandler(CompletionHandler handler) { m_completionHandler = std::move(handler); }
    // Keeps a copy of the post.
    void setPost(const std::shared_ptr<KDSPost> &post);
    std::shared_ptr<KDSPost> post() const { return m_post; }
    // Keeps a copy of the post and shows its message, links and images (the last of each).
    void takeContentOfPost(const std::shared_ptr<KDSPost> &post);

    bool setInitialText(const QString &text);
    bool addImage(const QImage &image);
    bool addURL(const QString &url);
    bool removeAllImages();
    bool addImageWithURL(const QUrl &url);
    int attachmentsCount() const { return int(m_images.size() + m_urls.size()); }
    int charactersAvailable() const;
    void updateCharacterCount();
    QString text() const;

    void textViewDidChange(TextView *textView) override;

    // The two buttons.
    void send();
    void cancel();

    void updateFramesForOrientation(Device::Orientation orientation);
    void updateAttachments();

    // Outlets.
    WQFacebookSheetCardView *cardView() const { return m_cardView; }
    Label *titleLabel() const { return m_titleLabel; }
    Button *cancelButton() const { return m_cancelButton; }
    Button *sendButton() const { return m_sendButton; }
    View *cardHeaderLineView() const { return m_cardHeaderLineView; }
    TextView *textView() const { return m_textView; }
    View *textViewContainer() const { return m_textViewContainer; }
    ImageView *paperClipView() const { return m_paperClipView; }
    QList<WQFacebookAttachmentFrameView *> attachmentFrameViews() const { return m_attachmentFrameViews; }
    QList<ImageView *> attachmentImageViews() const { return m_attachmentImageViews; }
    Label *characterCountLabel() const { return m_characterCountLabel; }
    ImageView *backgroundImageView() const { return m_backgroundImageView; }
    WQFacebookGradientView *gradientView() const { return m_gradientView; }
    ImageView *navImage() const { return m_navImage; }
    ActivityIndicatorView *sendSpinner() const { return m_spinner; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void publishEnded(int status, const std::optional<KDNError> &error);
    void keyboardWillShow(double duration);
    void restoreSendButton();
    QImage titleBarImage(int width) const;

    Mode m_mode;
    CompletionHandler m_completionHandler;
    QString m_text;
    QList<QImage> m_images;
    QStringList m_urls;
    std::shared_ptr<KDSPost> m_post;
    QPointer<ViewController> m_fromViewController;
    bool m_sending = false;

    WQFacebookSheetCardView *m_cardView = nullptr;
    Label *m_titleLabel = nullptr;
    Button *m_cancelButton = nullptr;
    Button *m_sendButton = nullptr;
    View *m_cardHeaderLineView = nullptr;
    TextView *m_textView = nullptr;
    WQRuledView *m_ruledView = nullptr;
    View *m_textViewContainer = nullptr;
    ImageView *m_paperClipView = nullptr;
    QList<WQFacebookAttachmentFrameView *> m_attachmentFrameViews;
    QList<ImageView *> m_attachmentImageViews;
    Label *m_characterCountLabel = nullptr;
    ImageView *m_backgroundImageView = nullptr;
    QPointer<WQFacebookGradientView> m_gradientView;
    ImageView *m_navImage = nullptr;
    ActivityIndicatorView *m_spinner = nullptr;
    std::unique_ptr<class ObserverToken> m_keyboardObserver;
    int m_cardHeight = 189;
};
