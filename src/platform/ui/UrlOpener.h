#pragma once
// Opens URLs outside the application (the web browser, the mail program). The shared opener is the
// desktop's until a test installs a FakeUrlOpener. Only http, https and mailto URLs are handed to
// the desktop: a server-sent link cannot start a local program or open a local file.
// `shared()` and `setShared` are for the main thread.
#include <QUrl>

#include <memory>

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Answers whether the URL was handed over.
    virtual bool openURL(const QUrl &url) = 0;
    // Whether a URL could be handed over: on the desktop, the schemes that may leave the application
    // (another application's own scheme, "<bundle id>.pro://", is never one).
    virtual bool canOpenURL(const QUrl &url) { return isAllowed(url); }

    static UrlOpener &shared();
    // Installs an opener (null restores the desktop's); answers the previous one.
    static std::shared_ptr<UrlOpener> setShared(std::shared_ptr<UrlOpener> opener);

    // Whether the URL's scheme may leave the application.
    static bool isAllowed(const QUrl &url);
};
