// The social library's pictures: each in the bundle "socialResources" at 1x and 2x, rendered from
// its drawing in resources/socialResources.bundle/source/. KD_RENDER_BUNDLE_IMAGES=1 rewrites them.
#include "platform/ui/Image.h"
#include "support/BundleImageCheck.h"

#include <gtest/gtest.h>

TEST(SocialBundleImages, EveryPictureIsRenderedFromItsDrawing)
{
    const QStringList names = {"checkbox-empty", "checkbox-filled", "profile-placeholder", "navbar_btn_green",
                               "WQFacebookSendButtonPortrait", "WQFacebookSendButtonLandscape", "WQFacebookURLAttachment",
                               "WQFacebookCardBackground", "WQFacebookCardAccountLine", "WQFacebookPaperClip"};
    expectImagesRenderedFromDrawings(QStringLiteral(KD_SOURCE_BUNDLE_DIR "/socialResources.bundle"), names);
    for (const QString &name : names)
        EXPECT_FALSE(Image::named("socialResources.bundle/" + name).isNull()) << name.toStdString();
}
