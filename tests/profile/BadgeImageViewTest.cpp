// Badge pictures: masking and resizing, the shared cache of processed pictures, loads that a newer
// load or a reuse makes void, the shadows of each type, the grid cell and the category header.
#include "ProfileTestSupport.h"

#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Animator.h"
#include "profile/badges/BadgeCollectionViewCell.h"
#include "profile/badges/BadgeCollectionViewHeaderView.h"
#include "profile/badges/BadgeImageCache.h"
#include "profile/badges/BadgeImageView.h"
#include "profile/badges/GamificationBadgeImage.h"
#include "support/BundleImageCheck.h"
#include "support/Screenshots.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

namespace {
// Encodes a square of one colour as PNG bytes, the body the test server answers with for a
// picture.
QByteArray pngOf(const QColor &colour, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads the middle pixel of what the view shows, where masking keeps the colour fully opaque,
// unlike the corners.
QColor centreColour(const ImageView *view)
{
    const QImage image = view->image().pixmap().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// False while the view has no picture view or keeps it hidden, as it does while the placeholder
// shows.
bool showsBadge(const BadgeImageView &view)
{
    return view.badgeImageView() && !view.badgeImageView()->isHidden();
}
}

class BadgePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        Animator::shared().setDurationScale(0);
        loader = std::make_unique<KDURLImageLoader>(cacheDir.path());
        // One route per colour, each serving PNG bytes made once up front; any other name, such as
        // "missing", has no route, which the failed-download cases rely on.
        for (const auto &[name, colour] : std::initializer_list<std::pair<const char *, QColor>>{
                 {"red", Qt::red}, {"blue", Qt::blue}, {"green", Qt::green}}) {
            const QByteArray png = pngOf(colour);
            // The route pattern is a regular expression, so the dot before png is escaped.
            server.addRoute(QStringLiteral("GET"), QStringLiteral("/pictures/%1\\.png").arg(QLatin1String(name)), false,
                            [png](const TestServerRequest &, const QRegularExpressionMatch &) {
                                return TestServerReply::raw(200, png, "image/png");
                            });
        }
        server.setRequiresApplicationSignature(false);
    }
    void TearDown() override { Animator::shared().setDurationScale(1); }

    QUrl pictureURL(const QString &name) const
    {
        // "red" gives the server's base URL followed by /pictures/red.png.
        return QUrl(server.baseURL() + QStringLiteral("/pictures/") + name + QStringLiteral(".png"));
    }

    // A badge view showing `name` at `side` points, prepared for display.
    std::unique_ptr<BadgeImageView> badge(const QString &name, int side, unsigned type = BadgeImageView::List)
    {
        auto view = std::unique_ptr<BadgeImageView>(
            BadgeImageView::badgeWithURL(pictureURL(name), type, loader.get(), QRect(0, 0, side, side)));
        // Returned only after prepareForDisplay, so the tests can go straight to waiting for the
        // picture to appear.
        view->prepareForDisplay();
        return view;
    }

    TestEnvironment env;
    TestServer server;
    QTemporaryDir cacheDir;
    std::unique_ptr<KDURLImageLoader> loader;
};

TEST(BadgePictureOperations, MaskKeepsDarkPartsAndResizeWorksInScreenPixels)
{
    QImage picture(4, 1, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 40));
    QImage mask(4, 1, QImage::Format_ARGB32);
    const QColor maskColours[] = {Qt::black, Qt::white, QColor(128, 128, 128), Qt::transparent};
    for (int x = 0; x < 4; ++x)
        mask.setPixelColor(x, 0, maskColours[x]);
    const QImage cut = GamificationBadgeImage::maskImageWithImage(picture, mask);
    // Alpha is 255 minus the mask's grey level, scaled by the mask's own alpha: black gives 255,
    // white 0, grey 128 gives 127 within one, and a transparent pixel 0, while the picture's red
    // stays 200 throughout.
    const int alphas[] = {255, 0, 127, 0};
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(cut.pixelColor(x, 0).alpha(), alphas[x], 1) << x;
        EXPECT_EQ(cut.pixelColor(x, 0).red(), 200);
    }
    // A mask of another size is stretched over the picture.
    QImage bigMask(8, 2, QImage::Format_ARGB32);
    bigMask.fill(Qt::black);
    // An 8 by 2 black mask over a 4 by 1 picture still gives full alpha in the last column, so the
    // mask is fitted to the picture's size rather than read pixel for pixel.
    EXPECT_EQ(GamificationBadgeImage::maskImageWithImage(picture, bigMask).pixelColor(3, 0).alpha(), 255);

    // The target size is in points times the scale: 10 by 5 at scale 2 gives 20 by 10 pixels, and
    // the result carries a ratio of 1.
    const QImage resized = GamificationBadgeImage::resizeImageToSize(picture, QSizeF(10, 5), 2.0);
    EXPECT_EQ(resized.size(), QSize(20, 10));
    EXPECT_EQ(resized.devicePixelRatio(), 1.0);
    QImage twoX(40, 20, QImage::Format_ARGB32);
    twoX.setDevicePixelRatio(2);
    EXPECT_EQ(GamificationBadgeImage::resizeImageByFactor(twoX, 0.5, 2.0).size(), QSize(20, 10));
    // The base name is followed by width and height in six-decimal fixed form in brackets, so 70
    // and 70.5 yield different names.
    EXPECT_EQ(BadgeImageCacheName(QStringLiteral("me_badge-default"), QSizeF(70, 70.5)),
              QStringLiteral("me_badge-default(70.000000-70.500000)"));
}

TEST_F(BadgePictures, ProcessedPicturesAreSharedByUrlAndSize)
{
    // A picture filed under the name a view of 70 points will look for is taken as it is.
    QImage marked(10, 10, QImage::Format_ARGB32);
    marked.fill(Qt::yellow);
    // Yellow, filed under the name the 70-point red view looks up, is shown as it is instead of
    // the downloaded red.
    UIImageAddToCache(marked, BadgeImageCacheName(pictureURL(QStringLiteral("red")).toString(), QSizeF(70, 70)));
    auto cached = badge(QStringLiteral("red"), 70);
    ASSERT_TRUE(waitUntil([&] { return showsBadge(*cached); }));
    EXPECT_EQ(centreColour(cached->badgeImageView()), QColor(Qt::yellow));

    // Another size processes the download again, masked (transparent corners) and sized for the
    // screen, and files it under its own name.
    auto other = badge(QStringLiteral("red"), 40);
    ASSERT_TRUE(waitUntil([&] { return showsBadge(*other); }));
    const QImage processed = UIImageCachedWithName(BadgeImageCacheName(pictureURL(QStringLiteral("red")).toString(), QSizeF(40, 40)));
    ASSERT_FALSE(processed.isNull());
    EXPECT_EQ(processed.width(), qRound(40 * DeviceProfile::current().screenScale));
    EXPECT_EQ(centreColour(other->badgeImageView()), QColor(Qt::red));
    EXPECT_EQ(processed.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(processed.pixelColor(processed.width() / 2, processed.height() / 2).alpha(), 255);
    // The placeholder fades out and goes.
    ASSERT_TRUE(waitUntil([&] { return !other->placeholderImageView() && other->findChildren<ImageView *>().size() == 2; }));
}

TEST_F(BadgePictures, OnlyTheLatestLoadOfAViewIsShown)
{
    // Many views load at once; each view's second picture replaces its first before it arrived.
    std::vector<std::unique_ptr<BadgeImageView>> views;
    const QString names[] = {QStringLiteral("red"), QStringLiteral("blue"), QStringLiteral("green")};
    // View i first loads names[i % 3] at 50 + i points, then at once names[(i + 1) % 3], so view 0
    // starts on red and must end on blue; distinct sizes keep the views from sharing processed
    // pictures.
    for (int i = 0; i < 12; ++i) {
        auto view = badge(names[i % 3], 50 + i);
        view->setImageURL(pictureURL(names[(i + 1) % 3]));
        view->prepareForDisplay();
        views.push_back(std::move(view));
    }
    ASSERT_TRUE(waitUntil([&] { return std::all_of(views.begin(), views.end(), [](const auto &v) { return showsBadge(*v); }); }, 10000));
    // Every view showing a picture is not enough: a first load could still land afterwards, so the
    // processing queue is emptied and the main queue drained before the colours are compared.
    BadgeImageView::processingQueue().waitUntilAllOperationsAreFinished();
    drainMainQueue();
    const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(centreColour(views[i]->badgeImageView()), colours[(i + 1) % 3]) << i;

    // A reused view whose old load is still on its way never shows it.
    auto reused = badge(QStringLiteral("blue"), 33);
    reused->resetBadge();
    // Once the witness shows and both queues are empty, the reused view's voided load has had
    // every chance to land.
    auto witness = badge(QStringLiteral("blue"), 34); // queued after the reused view's load
    ASSERT_TRUE(waitUntil([&] { return showsBadge(*witness); }));
    BadgeImageView::processingQueue().waitUntilAllOperationsAreFinished();
    drainMainQueue();
    EXPECT_FALSE(showsBadge(*reused));
    EXPECT_TRUE(reused->placeholderImageView());

    // A failed download keeps the placeholder.
    auto missing = badge(QStringLiteral("missing"), 35);
    // "missing" has no route, so its load fails; the later green load times the wait.
    auto after = badge(QStringLiteral("green"), 36);
    ASSERT_TRUE(waitUntil([&] { return showsBadge(*after); }));
    drainMainQueue();
    EXPECT_FALSE(showsBadge(*missing));
    EXPECT_TRUE(missing->placeholderImageView());
}

TEST_F(BadgePictures, ShadowsFollowTheType)
{
    auto view = badge(QStringLiteral("red"), 192, BadgeImageView::Detail);
    ASSERT_TRUE(view->backgroundShadowImageView());
    ASSERT_TRUE(view->foregroundShadowImageView());
    // The detail shadows grow with the view against the default badge's size.
    const QSizeF reference = Image::named(QStringLiteral("me_badge-default")).size();
    const QSizeF back = Image::named(QStringLiteral("me_badge-shadow-back")).size();
    // The back shadow's width is its image's width times 192 over the default badge's width,
    // within one point.
    EXPECT_NEAR(view->backgroundShadowImageView()->width(), back.width() * 192 / reference.width(), 1.0);
    const QRect front = view->foregroundShadowImageView()->frame();
    // QRect::bottom is one less than top plus height, hence the + 1; the front shadow ends 11
    // points below the 192-point view.
    EXPECT_EQ(front.bottom() + 1, 192 + 11);

    // The same view as a list badge: the list shadow, centred, and no front shadow.
    view->setBadgeType(BadgeImageView::List);
    view->prepareForDisplay();
    drainMainQueue();
    EXPECT_FALSE(view->foregroundShadowImageView());
    const QSizeF list = Image::named(QStringLiteral("me_badge-shadow-list")).size();
    // The list shadow keeps its own size and is centred: a shadow 100 wide would sit at x 46, half
    // of 192 minus 100.
    EXPECT_EQ(view->backgroundShadowImageView()->frame(),
              QRect((192 - int(list.width())) / 2, (192 - int(list.height())) / 2, int(list.width()), int(list.height())));

    // From the bottom: back shadow, picture, placeholder.
    ASSERT_TRUE(waitUntil([&] { return showsBadge(*view); }));
    const QObjectList children = view->children();
    // children() lists widgets in stacking order, later ones painted above, so a lower index puts
    // the back shadow under the picture.
    EXPECT_LT(children.indexOf(view->backgroundShadowImageView()), children.indexOf(view->badgeImageView()));

    // For people: a detail badge, a list badge and a small one, loaded and still waiting.
    screenshotsAtBothSizes(QStringLiteral("profile-badge-views"), [&](const QSize &) {
        View board(QRect(0, 0, 320, 250), nullptr);
        board.setBackgroundColor(Qt::white);
        auto *detail = BadgeImageView::badgeWithURL(pictureURL(QStringLiteral("blue")), BadgeImageView::Detail, loader.get(),
                                                    QRect(10, 10, 192, 192), &board);
        auto *list = BadgeImageView::badgeWithURL(pictureURL(QStringLiteral("green")), BadgeImageView::List, loader.get(),
                                                  QRect(220, 20, 76, 76), &board);
        // Points at the missing picture so the shot keeps a waiting placeholder; the wait below
        // leaves it out.
        auto *waiting = BadgeImageView::badgeWithURL(pictureURL(QStringLiteral("missing")), BadgeImageView::List, loader.get(),
                                                     QRect(220, 110, 76, 76), &board);
        auto *small = BadgeImageView::badgeWithURL(pictureURL(QStringLiteral("red")), BadgeImageView::Small, loader.get(),
                                                   QRect(240, 200, 32, 32), &board);
        for (BadgeImageView *badge : {detail, list, waiting, small})
            badge->prepareForDisplay();
        board.show();
        EXPECT_TRUE(waitUntil([&] { return showsBadge(*detail) && showsBadge(*list) && showsBadge(*small); }));
        drainMainQueue();
        return checkedPicture(board);
    });
}

TEST_F(BadgePictures, AReusedCellHidesItsUpperBadgesAndVoidsItsLoads)
{
    BadgeCollectionViewCell cell;
    // A fresh cell starts with its top, middle and next slots hidden.
    EXPECT_TRUE(cell.topBadgeImageView()->isHidden());
    EXPECT_TRUE(cell.middleBadgeImageView()->isHidden());
    EXPECT_TRUE(cell.nextBadgeImageView()->isHidden());
    // Three slots get the red picture, are shown, and are prepared for display.
    for (BadgeImageView *view : {cell.bottomBadgeImageView(), cell.middleBadgeImageView(), cell.topBadgeImageView()}) {
        view->setImageURL(pictureURL(QStringLiteral("red")));
        view->setImageLoader(loader.get());
        view->setHidden(false);
        view->prepareForDisplay();
    }
    // Reuse hides the upper two slots and clears the bottom slot's URL.
    cell.prepareForReuse();
    EXPECT_TRUE(cell.topBadgeImageView()->isHidden());
    EXPECT_TRUE(cell.middleBadgeImageView()->isHidden());
    auto witness = badge(QStringLiteral("red"), 71);
    // A red load at another size; once it shows and the queues are empty, the bottom slot's
    // earlier load has had its chance and still shows nothing.
    ASSERT_TRUE(waitUntil([&] { return showsBadge(*witness); }));
    BadgeImageView::processingQueue().waitUntilAllOperationsAreFinished();
    drainMainQueue();
    EXPECT_FALSE(showsBadge(*cell.bottomBadgeImageView()));
    EXPECT_TRUE(cell.bottomBadgeImageView()->imageURL().isEmpty());
}

namespace {
class RecordingHeaderDelegate : public BadgeCollectionViewHeaderViewDelegate {
public:
    void downloadButtonTappedInHeaderView(BadgeCollectionViewHeaderView *) override { taps << QStringLiteral("download"); }
    void openButtonTappedInHeaderView(BadgeCollectionViewHeaderView *) override { taps << QStringLiteral("open"); }
    QStringList taps;
};
}

TEST(BadgeCategoryHeader, TheActionTypeChoosesWhatShowsAndWhatATapDoes)
{
    const struct {
        int type;
        bool buttonShown;
        const char *title;
        const char *tap;
    } cases[] = {{0, false, "", ""}, {1, true, "DOWNLOAD", "download"}, {2, true, "OPEN", "open"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        BadgeCollectionViewHeaderView header;
        RecordingHeaderDelegate delegate;
        header.setDelegate(&delegate);
        header.setHeaderViewActionType(c.type);
        EXPECT_EQ(!header.downloadButton()->isHidden(), c.buttonShown);
        EXPECT_EQ(header.progressLabel()->isHidden(), c.buttonShown);
        if (c.buttonShown) {
            EXPECT_EQ(header.downloadButton()->title(), QLatin1String(c.title));
        }
        // The tap is sent even for type 0, whose button is hidden, and then no delegate method
        // runs.
        header.downloadButtonTapped();
        // Each case has a fresh delegate, so the joined log holds at most the one tap, or nothing.
        EXPECT_EQ(delegate.taps.join(QString()), QLatin1String(c.tap));
    }
}

TEST(ProfileBundleImages, BadgePicturesAreRenderingsOfTheirDrawings)
{
    // Each named image in the bundle's images folder must match a rendering of its drawing, the
    // header's download button image included through its constant.
    expectImagesRenderedFromDrawings(Bundle::main().path() + QStringLiteral("/images"),
                                     {QStringLiteral("me_badge-default"), QStringLiteral("me_badge-mask"),
                                      QStringLiteral("me_badge-shadow-list"), QStringLiteral("me_badge-shadow-list_small"),
                                      QStringLiteral("me_badge-shadow-back"), QStringLiteral("me_badge-shadow-front"),
                                      BadgeCollectionViewHeaderView::kDownloadButtonImageName});
}
