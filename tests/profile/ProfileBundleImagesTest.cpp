// The account flow's pictures: each in the bundle at 1x and 2x, rendered from its drawing in
// resources/images/source/. KD_RENDER_BUNDLE_IMAGES=1 rewrites them.
#include "ProfileTestSupport.h"

#include "platform/ui/Image.h"
#include "profile/login/KDLoginModuleViewController.h"
#include "profile/login/TermsOfServiceViewController.h"
#include "profile/register/TermsOfServiceButtonView.h"
#include "stylesheet/KDStyleSheet.h"
#include "support/BundleImageCheck.h"

#include <QMetaProperty>

TEST(ProfileBundleImages, EveryPictureOfTheFlowIsRenderedFromItsDrawing)
{
    // The pictures the account sheet gives the flow, and those the screens name themselves.
    QStringList names;
    KDStyleSheet sheet(QStringLiteral("heartrate"));
    const QVariantMap flowStyle = sheet.getStyleObject(QStringLiteral("KDLoginModuleViewController")).value_or(QVariantMap());
    for (const QVariant &value : flowStyle) {
        const QString text = value.toString();
        if (text.endsWith(QStringLiteral(".png")))
            names << text.mid(text.indexOf(QLatin1Char(')')) + 1);
    }
    EXPECT_EQ(names.size(), 15) << names.join(QLatin1Char(' ')).toStdString();
    names << TermsOfServiceViewController::kAcceptButtonImageName << TermsOfServiceButtonView::kImageName
          << TermsOfServiceButtonView::kInfoImageName << KDLoginViewController::kFacebookButtonImageName;
    expectImagesRenderedFromDrawings(QStringLiteral(KD_SOURCE_BUNDLE_DIR "/images"), names);
    for (const QString &name : names)
        EXPECT_FALSE(Image::named(name).isNull()) << name.toStdString();
}
