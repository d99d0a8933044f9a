/*
 * Holds the fields shared by both networks' posts and the steps they have in common. The static
 * functions pick the post class and resolve its options from the process-wide defaults. The
 * publish calls store a handler and then call the subclass hook, which later reaches that handler
 * through finishBackground or finishSheet. presentSheet, jpegData and mergedParameters are the
 * helpers the subclasses use to show sheets and build requests.
 */
#include "social/post/KDSPost.h"

#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/login/KDSDefaultOptions.h"
#include "social/post/KDSFacebookPost.h"
#include "social/post/KDSTwitterPost.h"

#include <QBuffer>


namespace {
KDSDefaultOptions defaultOptions;
}

void KDSPost::setDefaultOptions(const QVariantMap &options, int communityType)
{
    defaultOptions.set(options, communityType);
}

std::optional<QVariantMap> KDSPost::defaultOptionsForSocialCommunityWithType(int communityType)
{
    return defaultOptions.get(communityType);
}

std::shared_ptr<KDSPost> KDSPost::postForSocialCommunityWithType(int communityType, const std::optional<QVariantMap> &options)
{
    std::shared_ptr<KDSPost> post;
    // Only the Facebook branch falls back to the stored defaults. A Twitter post keeps exactly the
    // options it was given, which may be none.
    std::optional<QVariantMap> resolved = options;
    if (communityType == KDSSocialCommunityTypeTwitter) {
        post = KDSTwitterPost::create();
    } else if (communityType == KDSSocialCommunityTypeFacebook) {
        post = KDSFacebookPost::create();
        if (!resolved)
            resolved = defaultOptionsForSocialCommunityWithType(communityType);
    } else {
        return nullptr;
    }
    post->setOptionsDictionary(resolved);
    return post;
}

bool KDSPost::hasContent() const
{
    // A message counts even when it is empty, so setMessage(QString()) gives a post with content.
    // Only an unset message together with no links and no images is empty.
    return m_message.has_value() || !m_urlStrings.isEmpty() || !m_images.isEmpty();
}

void KDSPost::publishInBackgroundWithCompletionHandler(CompletionHandler handler)
{
    m_backgroundHandler = std::move(handler);
    publishInBackground();
}

void KDSPost::publishWithCompletionHandler(CompletionHandler handler)
{
    m_postingHandler = std::move(handler);
    publishWithSheet();
}

void KDSPost::publishWithViewController(ViewController *controller, CompletionHandler handler)
{
    // The presenter is held in a QPointer. If that controller is destroyed before the queued
    // presentation runs, the key window's root is used instead.
    setViewControllerForPresentation(controller);
    publishWithCompletionHandler(std::move(handler));
}

void KDSPost::finishSheet(KDSCompletionStatus status, std::optional<KDNError> error)
{
    if (m_postingHandler)
        m_postingHandler(status, std::move(error));
}

void KDSPost::presentSheet(ViewController *sheet, QPointer<ViewController> presenter, bool logPresentation)
{
    QPointer<ViewController> guarded = sheet;
    MainQueue::async([guarded, presenter, logPresentation] {
        if (!guarded)
            return;
        ViewController *from = presenter ? presenter.data() : (Window::keyWindow() ? Window::keyWindow()->rootViewController() : nullptr);
        if (!from) {
            ConsoleLog::log(QStringLiteral("Social: no screen to present the sheet on"));
            guarded->deleteLater();
            return;
        }
        // Walks up to the controller presented last, so the sheet appears over whatever is already
        // on screen.
        while (from->presentedViewController())
            from = from->presentedViewController();
        if (logPresentation)
            ConsoleLog::log(QStringLiteral("Preseting tweet sheet %1 on view controller %2").arg(guarded->metaObject()->className(), from->metaObject()->className()));
        from->presentViewController(guarded, true);
    });
}

void KDSPost::copyFieldsTo(KDSPost &other) const
{
    // The handlers and the presenter are shared rather than reset, so a copy reports to the same
    // completion handlers as the original.
    other.m_backgroundHandler = m_backgroundHandler;
    other.m_postingHandler = m_postingHandler;
    other.m_userData = m_userData;
    other.m_message = m_message;
    other.m_urlStrings = m_urlStrings;
    other.m_options = m_options;
    other.m_images = m_images;
    other.m_serverURLString = m_serverURLString;
    other.m_postHandler = m_postHandler;
    other.m_presenter = m_presenter;
    other.m_requestParameters = m_requestParameters;
}

void KDSPost::finishBackground(KDSCompletionStatus status, std::optional<KDNError> error)
{
    if (m_backgroundHandler)
        m_backgroundHandler(status, std::move(error));
}

QByteArray KDSPost::jpegData(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    return data;
}

QList<QPair<QString, QString>> KDSPost::mergedParameters(QList<QPair<QString, QString>> base) const
{
    // Each request parameter first removes every base pair with the same key, then appends itself.
    // Keys that are not overridden keep their order. Example: base [message=a, link=b] merged with
    // {message: c} gives [link=b, message=c].
    for (auto it = m_requestParameters.begin(); it != m_requestParameters.end(); ++it) {
        base.removeIf([&](const QPair<QString, QString> &p) { return p.first == it.key(); });
        base.append({it.key(), it.value().toString()});
    }
    return base;
}
