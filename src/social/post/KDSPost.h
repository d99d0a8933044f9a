#pragma once
// A post: a message with optional links and images that the library publishes to Facebook or
// Twitter, through a compose sheet the user edits and sends, or in the background without a screen.
// A post with a post handler is handed to that handler instead of being sent.
//
// Background handlers run on the thread where the account store or the signed request answers;
// sheet handlers on the main queue. A publishing post keeps itself alive until its handler has
// run. Fields are set before publishing, on one thread at a time. Default options are process-wide,
// written at launch (under a lock).
#include "network/engine/KDNError.h"
#include "platform/ui/ViewController.h"
#include "social/login/KDSConstants.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class KDSPost : public std::enable_shared_from_this<KDSPost> {
public:
    using CompletionHandler = std::function<void(KDSCompletionStatus status, std::optional<KDNError> error)>;
    using PostHandler = std::function<void(std::shared_ptr<KDSPost> post)>;

    virtual ~KDSPost() = default;

    // Type 0 replaces the stored default Facebook post options; other types are ignored.
    static void setDefaultOptions(const QVariantMap &options, int communityType);
    static std::optional<QVariantMap> defaultOptionsForSocialCommunityWithType(int communityType);
    // 1: a Twitter post; 0: a Facebook post (the stored defaults when no options are given); else null.
    // The resolved options become the post's options.
    static std::shared_ptr<KDSPost> postForSocialCommunityWithType(int communityType,
                                                                   const std::optional<QVariantMap> &options = std::nullopt);

    // --- Fields ---
    CompletionHandler backgroundPostingCompletionHandler() const { return m_backgroundHandler; }
    CompletionHandler postingCompletionHandler() const { return m_postingHandler; }
    QVariant userData() const { return m_userData; }
    void setUserData(const QVariant &userData) { m_userData = userData; }
    // None: no message (only then can a post be without content).
    std::optional<QString> message() const { return m_message; }
    void setMessage(const std::optional<QString> &message) { m_message = message; }
    QStringList urlStrings() const { return m_urlStrings; }
    void addURL(const QString &urlString) { m_urlStrings.append(urlString); }
    std::optional<QVariantMap> optionsDictionary() const { return m_options; }
    void setOptionsDictionary(const std::optional<QVariantMap> &options) { m_options = options; }
    QList<QImage> images() const { return m_images; }
    void addImage(const QImage &image) { m_images.append(image); }
    void removeAllImages() { m_images.clear(); }
    QString serverURLString() const { return m_serverURLString; }
    void setServerURLString(const QString &url) { m_serverURLString = url; }
    PostHandler postHandler() const { return m_postHandler; }
    void setPostHandler(PostHandler handler) { m_postHandler = std::move(handler); }
    ViewController *viewControllerForPresentation() const { return m_presenter; }
    void setViewControllerForPresentation(ViewController *controller) { m_presenter = controller; }
    // Extra request parameters, merged in last (they win over the library's own).
    QVariantMap requestParameters() const { return m_requestParameters; }
    void setRequestParameters(const QVariantMap &parameters) { m_requestParameters = parameters; }

    // Keeps the handler, then publishes without a screen.
    void publishInBackgroundWithCompletionHandler(CompletionHandler handler);
    // Keeps the handler, then shows the network's compose sheet (presented from a block on the main
    // queue, over the presenting screen or the key window's root); the handler runs on the main queue.
    void publishWithCompletionHandler(CompletionHandler handler);
    void publishWithViewController(ViewController *controller, CompletionHandler handler);

    // A new post of the same kind with copies of the options, message, links, images, request
    // parameters, server URL, user data and handlers, and the same presenter; no login, no account,
    // credentials not yet renewed.
    virtual std::shared_ptr<KDSPost> copy() const = 0;
    virtual int communityType() const = 0;

    // Whether the post has something to publish: a message (even empty), a link or an image.
    bool hasContent() const;

protected:
    KDSPost() = default;
    virtual void publishInBackground() = 0;
    virtual void publishWithSheet() = 0;
    void finishSheet(KDSCompletionStatus status, std::optional<KDNError> error = std::nullopt);
    // Presents the sheet from a block on the main queue: over `presenter`, else the key window's root.
    static void presentSheet(ViewController *sheet, QPointer<ViewController> presenter, bool logPresentation);
    void copyFieldsTo(KDSPost &other) const;
    void finishBackground(KDSCompletionStatus status, std::optional<KDNError> error);
    // The image as JPEG at full quality.
    static QByteArray jpegData(const QImage &image);
    // The request parameters as text, merged over `base`.
    QList<QPair<QString, QString>> mergedParameters(QList<QPair<QString, QString>> base) const;

private:
    CompletionHandler m_backgroundHandler;
    CompletionHandler m_postingHandler;
    QVariant m_userData;
    std::optional<QString> m_message;
    QStringList m_urlStrings;
    std::optional<QVariantMap> m_options;
    QList<QImage> m_images;
    QString m_serverURLString;
    PostHandler m_postHandler;
    QPointer<ViewController> m_presenter;
    QVariantMap m_requestParameters;
};
