#include "support/ScreenTestSupport.h"

#include "platform/ui/WebPageLoader.h"
#include "platform/ui/WebView.h"
#include "support/TestServer.h"

#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <httplib.h>

#include <thread>

namespace {

// Pages on 127.0.0.1: "/start" links to "/next" and to "/away", "/next" is a plain page,
// "/away" redirects to an app's own scheme, "/script" carries a script, "/big" is too large.
class PageServer {
public:
    // Every route is registered before binding, then listen_after_bind runs on a worker thread,
    // and the constructor returns only once the server reports running.
    PageServer()
    {
        m_server.Get("/start", [](const httplib::Request &, httplib::Response &res) {
            // Besides the text the first test looks for, the page holds three links: a relative
            // one to /next, one to /away, and a javascript: link that RunsNoScripts expects to
            // cause no delegate call at all.
            res.set_content("<html><body><p>Terms of Service</p><p><a href=\"/next\">Read more</a></p>"
                            "<p><a href=\"/away\">Invite</a></p><p><a href=\"javascript:alert(1)\">Run</a></p></body></html>",
                            "text/html; charset=utf-8");
        });
        m_server.Get("/next", [](const httplib::Request &, httplib::Response &res) {
            // The two escaped bytes are read under the declared utf-8 charset and must come out as
            // the single character the first test expects in the page text.
            res.set_content("<html><body><p>Second page \xc3\xa4</p></body></html>", "text/html; charset=utf-8");
        });
        m_server.Get("/away", [](const httplib::Request &, httplib::Response &res) {
            // No body, only a 302 whose Location uses a custom scheme and carries a query; the
            // redirect test expects the delegate to be asked about that URL as an "other"
            // navigation.
            res.status = 302;
            res.set_header("Location", "fbconnect://success?request=42&to=7");
        });
        m_server.Get("/script", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><body><p>Visible</p><script>document.write('injected')</script></body></html>",
                            "text/html");
        });
        m_server.Get("/big", [](const httplib::Request &, httplib::Response &res) {
            // 4096 bytes exceed the 1024-byte limit that FailuresAreReportedWithTheirKind sets for
            // this page, so the loader must report ResourceTooLarge.
            res.set_content(std::string(4096, 'x'), "text/html");
        });
        // Port 0 is never used here: bind_to_any_port picks a free port and returns it, and url()
        // builds every test address from it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~PageServer()
    {
        // stop() makes listen_after_bind return in the worker, and the join then waits for that
        // thread before m_server is destroyed.
        m_server.stop();
        m_thread.join();
    }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Delegate that turns each callback into a string in order, so tests compare whole sequences such
// as "should other <url>", "start", "finish" rather than single flags.
struct Recorder : WebViewDelegate {
    QStringList calls;
    QList<WebViewError> errors;
    // Answers every navigation question the WebView asks; it allows all until a test swaps it.
    std::function<bool(const QUrl &)> allow = [](const QUrl &) { return true; };

    bool webViewShouldStartLoadWithRequest(WebView *, const QUrl &url, NavigationType type) override
    {
        // Only LinkClicked is written as "link"; every other NavigationType, including the first
        // load and redirects, is logged as "other".
        calls << QStringLiteral("should %1 %2").arg(type == NavigationType::LinkClicked ? "link" : "other", url.toString());
        return allow(url);
    }
    void webViewDidStartLoad(WebView *) override { calls << "start"; }
    void webViewDidFinishLoad(WebView *) override { calls << "finish"; }
    void webViewDidFailLoadWithError(WebView *, const WebViewError &error) override
    {
        calls << "fail";
        errors << error;
    }
    // An empty log counts as not ended, and a log left over from an earlier load would count as
    // ended at once, which is why load() clears it first.
    bool ended() const { return !calls.isEmpty() && (calls.last() == "finish" || calls.last() == "fail"); }
};

class WebViewTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        auto *screen = new RecordingScreen(QStringLiteral("Terms"), nullptr);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // The WebView is a 320 by 400 child of the screen's view and reports to the fixture's
        // `recorder`.
        web = new WebView(QRect(0, 0, 320, 400), screen->view());
        web->setDelegate(&recorder);
    }
    void load(const QUrl &url)
    {
        // Without this clear, ended() would still be true from the previous load and the wait
        // below would return immediately.
        recorder.calls.clear();
        web->loadRequest(url);
        // A failing ASSERT in a helper ends only this helper; the failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    }
    // Clicks the link whose text is `text`, as a person would.
    void clickLink(const QString &text)
    {
        QTextBrowser *browser = web->browser();
        const QTextCursor found = browser->document()->find(text);
        // A null cursor means the text is not on the page; the streamed text names the missing
        // link in the failure.
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor middle(browser->document());
        // One character into the found text, so the centre of the cursor's rectangle lies over the
        // link and not on its boundary with the text before it.
        middle.setPosition(found.selectionStart() + 1);
        const QPoint at = browser->cursorRect(middle).center();
        // The click goes to the viewport, where QTextBrowser receives mouse events and handles
        // anchor clicks.
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    }

    // Declared before `recorder` and `web`, so the server is running before SetUp and is the last
    // member destroyed.
    PageServer server;
    Recorder recorder;
    WebView *web = nullptr;
};

TEST_F(WebViewTest, LoadsAPageAndFollowsTheLinksTheDelegateAllows)
{
    load(server.url("/start"));
    // The first load is asked about as "other", not as a link, and only start and finish follow
    // it.
    EXPECT_EQ(recorder.calls, (QStringList{"should other " + server.url("/start").toString(), "start", "finish"}));
    EXPECT_TRUE(web->pageText().contains("Terms of Service"));
    EXPECT_FALSE(web->isLoading());

    // Refused: asked as a link, nothing loads.
    recorder.calls.clear();
    // Refuses only /next, so the refused click can be checked while every other navigation still
    // passes.
    recorder.allow = [](const QUrl &url) { return url.path() != QLatin1String("/next"); };
    clickLink(QStringLiteral("Read more"));
    // The question is asked inside the click itself: the log already holds it before any event
    // loop runs.
    EXPECT_EQ(recorder.calls, QStringList{"should link " + server.url("/next").toString()});
    // Running queued work shows that nothing deferred follows the refusal: the log stays at one
    // entry and the URL stays /start.
    drainMainQueue();
    EXPECT_EQ(recorder.calls.size(), 1);
    EXPECT_EQ(web->url(), server.url("/start"));

    // Allowed: the next page shows.
    recorder.calls.clear();
    recorder.allow = [](const QUrl &) { return true; };
    clickLink(QStringLiteral("Read more"));
    // An allowed link loads asynchronously, so the test waits for the log to end.
    ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.calls, (QStringList{"should link " + server.url("/next").toString(), "start", "finish"}));
    EXPECT_TRUE(web->pageText().contains(QStringLiteral("Second page \u00e4")));
}

TEST_F(WebViewTest, ARedirectIsAskedForAndARefusedOneEndsWithoutFailure)
{
    load(server.url("/start"));
    recorder.calls.clear();
    QUrl seen;
    // Lets the http request to /away through but refuses the redirect's custom-scheme target,
    // keeping that URL in `seen` for the query check.
    recorder.allow = [&](const QUrl &url) {
        if (url.scheme() != QLatin1String("fbconnect"))
            return true;
        seen = url;
        return false;
    };
    clickLink(QStringLiteral("Invite"));
    // `seen` stays an invalid QUrl until the redirect is asked about, so its validity marks that
    // moment.
    ASSERT_TRUE(waitUntil([&] { return seen.isValid(); }));
    EXPECT_EQ(seen.query(), "request=42&to=7");
    EXPECT_FALSE(web->isLoading());
    drainMainQueue();
    // The refused redirect ends the load with neither finish nor fail: only the link question,
    // start and the redirect question are logged, and no error is kept.
    EXPECT_EQ(recorder.calls, (QStringList{"should link " + server.url("/away").toString(), "start",
                                           "should other fbconnect://success?request=42&to=7"}));
    EXPECT_TRUE(recorder.errors.isEmpty());
}

TEST_F(WebViewTest, RunsNoScripts)
{
    load(server.url("/script"));
    // Script content is dropped whole: neither its output nor its source text appears on the page.
    EXPECT_TRUE(web->pageText().contains("Visible"));
    EXPECT_FALSE(web->pageText().contains("injected"));
    EXPECT_FALSE(web->pageText().contains("document.write"));
    load(server.url("/start"));
    recorder.calls.clear();
    clickLink(QStringLiteral("Run"));
    drainMainQueue();
    // Clicking the javascript: link must not even ask the delegate.
    EXPECT_TRUE(recorder.calls.isEmpty()); // a script link is no load at all
}

TEST_F(WebViewTest, FailuresAreReportedWithTheirKind)
{
    // Each case pairs a URL with the error code it must fail with and the byte limit to set before
    // loading it.
    const struct {
        QUrl url;
        int code;
        qint64 maximumBytes;
    } cases[] = {
        {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(TestServer::unusedPort())), WebViewError::CannotConnectToHost,
         WebPageLoader::kDefaultMaximumBytes},
        {server.url("/big"), WebViewError::ResourceTooLarge, 1024},
        {QUrl(QStringLiteral("ftp://127.0.0.1/file")), WebViewError::UnsupportedURL, WebPageLoader::kDefaultMaximumBytes},
        {QUrl(QStringLiteral("file:///etc/passwd")), WebViewError::UnsupportedURL, WebPageLoader::kDefaultMaximumBytes},
    };
    for (const auto &c : cases) {
        // The limit is set again for every case, so the 1024 of the /big case does not carry over
        // to the cases after it.
        web->loader()->setMaximumBytes(c.maximumBytes);
        recorder.errors.clear();
        load(c.url);
        // load() stops waiting on finish as well as on fail, so this line tells the two apart.
        EXPECT_EQ(recorder.calls.last(), "fail") << c.url.toString().toStdString();
        ASSERT_EQ(recorder.errors.size(), 1);
        EXPECT_EQ(recorder.errors[0].code, c.code) << c.url.toString().toStdString();
    }
}

TEST_F(WebViewTest, ABundledPageReadsItsPicturesOnlyFromItsOwnFolder)
{
    QTemporaryDir folder;
    // dot.png lies inside pages/, secret.png one level above it, outside the folder the page may
    // read from.
    QDir(folder.path()).mkpath("pages");
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(folder.filePath("pages/dot.png")));
    ASSERT_TRUE(dot.save(folder.filePath("secret.png")));
    // The trailing slash makes the pages folder the base, so "dot.png" resolves inside it; without
    // it, relative names would resolve against the parent folder.
    const QUrl base = QUrl::fromLocalFile(folder.filePath("pages") + "/");
    recorder.calls.clear();
    web->loadHTMLString("<p>Offline terms</p><img src=\"dot.png\"><img src=\"../secret.png\">", base);
    EXPECT_TRUE(recorder.calls.size() == 1); // asked at once, nothing else inside the call
    ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    // A string load is asked about under its base URL, as an "other" navigation.
    EXPECT_EQ(recorder.calls, (QStringList{"should other " + base.toString(), "start", "finish"}));
    EXPECT_TRUE(web->pageText().contains("Offline terms"));
    QTextBrowser *browser = web->browser();
    // loadResource resolves names against the base: the picture in the folder loads, while the one
    // reached through ../ gives a null QVariant.
    EXPECT_FALSE(browser->loadResource(QTextDocument::ImageResource, QUrl("dot.png")).isNull());
    EXPECT_TRUE(browser->loadResource(QTextDocument::ImageResource, QUrl("../secret.png")).isNull());
}

TEST_F(WebViewTest, StoppingOrReplacingALoadDropsItsAnswer)
{
    // The /start request is started, stopped and then replaced by a string, while its network
    // answer may still arrive.
    web->loadRequest(server.url("/start"));
    web->stopLoading();
    web->loadHTMLString("<p>Replacement</p>", QUrl());
    ASSERT_TRUE(waitUntil([&] { return recorder.ended(); }));
    // Draining queued work after the end gives any late answer of the stopped request its chance;
    // a single finish and no /start text show it was dropped.
    drainMainQueue();
    EXPECT_EQ(recorder.calls.count("finish"), 1);
    EXPECT_TRUE(web->pageText().contains("Replacement"));
    EXPECT_FALSE(web->pageText().contains("Terms of Service"));
}

TEST(WebViewPictures, TermsPageAtBothSizes)
{
    screenPicturesAtBothSizes(QStringLiteral("web-view"), [] {
        auto *screen = new ViewController();
        auto *web = new WebView(QRect(QPoint(0, 0), screen->view()->size()), screen->view());
        // The geometry check at the end expects the WebView to fill the screen's view at each
        // size, which this mask lets it follow.
        web->setAutoresizingMask(View::FlexibleSize);
        web->loadHTMLString("<h2>Terms of Service</h2><p>By using this application you agree to these terms. "
                            "Measurements stay on your phone unless you log in.</p><p><a href=\"https://example.org\">"
                            "Read the full terms</a></p>",
                            QUrl());
        return screen;
    }, [](ViewController *screen, Window &) {
        // The page is loaded and fills the screen.
        const WebView *web = screen->view()->findChild<WebView *>();
        EXPECT_FALSE(web->isLoading());
        EXPECT_TRUE(web->pageText().contains(QStringLiteral("Terms of Service")));
        // The WebView's frame equals the whole view's rectangle at the size being pictured.
        EXPECT_EQ(web->geometry(), screen->view()->rect());
    });
}

} // namespace
