/*
 * Builds the heart-rate figure's styling from the global sheet, the measurement-type titles from
 * localization, device answers from the camera and device profile, and web addresses from the
 * settings. Each address is a base read from the settings with its trailing slashes removed, a
 * fixed path appended, and then the campaign query added by UTMstringForUrlString. The HTML
 * variants wrap the result in an anchor whose visible text is the address without the query.
 * Formatting goes through a local helper that passes an empty string as the fallback.
 */
#include "app/tools/Tools.h"

#include "app/tools/HeartrateStyleSheet.h"
#include "common/KDHelper.h"
#include "common/KDLocalization.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"
#include "platform/Settings.h"
#include "platform/camera/CaptureDevice.h"

namespace {
const QString kUTMFormat = QStringLiteral("%@?utm_source=%@&utm_medium=%@&utm_campaign=%@");
const QString kHyperlinkFormat = QStringLiteral("<a href='%@'>%@</a>");
const QString kRatePathFormat = QStringLiteral("/apps/rate/iphone/pulsory/%@");
const QString kDownloadPathFormat = QStringLiteral("/apps/iphone/%@/%@");
const QString kDownloadLitePath = QStringLiteral("/apps/pulsory/lite");
const QString kDownloadProPath = QStringLiteral("/apps/pulsory/pro");
const QString kPro = QStringLiteral("pro");
const QString kLite = QStringLiteral("lite");

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString format(const QString &format, const QVariantList &arguments)
{
    return Format::formatOr(format, arguments, QString());
}
}

const QString Tools::kWebSiteURLKey = QStringLiteral("web.siteURL");
const QString Tools::kWebSiteURLDefault = QStringLiteral("https://www.kordavent.com");
const QString Tools::kWebShopURLKey = QStringLiteral("web.shopURL");
const QString Tools::kWebShopURLDefault = QStringLiteral("https://shop.kordavent.com");
const QString Tools::kUTMSource = QStringLiteral("pulsory_pro");
const QString Tools::kUTMMedium = QStringLiteral("iphone");
const QString Tools::kRateCampaign = QStringLiteral("rate");

QFont Tools::heartRateFont(qreal size)
{
    return HeartrateStyleSheet::fontForVariableName(QStringLiteral("$heartRateFontName"), size);
}

QColor Tools::heartRateZeroColor()
{
    return HeartrateStyleSheet::colorForVariableName(QStringLiteral("$textColorLight"));
}

QColor Tools::heartRateDigitColor()
{
    return HeartrateStyleSheet::colorForVariableName(QStringLiteral("$textColorDark"));
}

QStringList Tools::measurementTypesTitles()
{
    KDLocalization &l = KDLocalization::sharedLocalization();
    return {
        l.localizedStringWithKey(QStringLiteral("General"), QStringLiteral("General measurement option")),
        l.localizedStringWithKey(QStringLiteral("Resting HR"), QStringLiteral("Resting heart rate measurement option")),
        l.localizedStringWithKey(QStringLiteral("Before Sport"), QStringLiteral("Before Sport measurement option")),
        l.localizedStringWithKey(QStringLiteral("After Sport"), QStringLiteral("After Sport measurement option")),
        l.localizedStringWithKey(QStringLiteral("Max HR"), QStringLiteral("Max heart rate measurement option")),
    };
}

QString Tools::titleForMeasurementType(int type)
{
    // Types count from 1 while the list counts from 0, so type 3 gives the title at index 2.
    if (type < 1 || type > 5)
        return QString();
    return measurementTypesTitles().value(type - 1);
}

bool Tools::deviceHasFlash()
{
    const auto device = CaptureDevice::deviceAtPosition(CaptureDevicePosition::Back);
    // With no rear camera the answer is false.
    return device && device->hasTorch();
}

float Tools::screenHeight()
{
    return float(DeviceProfile::current().screenSizePoints.height());
}

bool Tools::isIphone5()
{
    // An exact comparison of the height with 568 points; any other height, 480 included, answers
    // false.
    return screenHeight() == float(kTallScreenHeight);
}

int Tools::ageFromBirthday(const QDate &birthday)
{
    return KDHelper::age(birthday);
}

QString Tools::webSiteAddress()
{
    return withoutTrailingSlash(Settings::shared().string(kWebSiteURLKey, kWebSiteURLDefault));
}

QString Tools::webShopAddress()
{
    return withoutTrailingSlash(Settings::shared().string(kWebShopURLKey, kWebShopURLDefault));
}

QString Tools::UTMstringForUrlString(const QString &address, const QString &campaign)
{
    return format(kUTMFormat, {address, kUTMSource, kUTMMedium, campaign});
}

QString Tools::htmlHyperlinkUTMUrlString(const QString &address, const QString &campaign)
{
    return format(kHyperlinkFormat, {UTMstringForUrlString(address, campaign), address});
}

QString Tools::rateAppURLString()
{
    return rateCurrentAppUrlWithUTMCampaign(kRateCampaign).toString();
}

QUrl Tools::rateCurrentAppUrlWithUTMCampaign(const QString &campaign)
{
    // The rating path is always filled with "pro", so only that edition's rating page is
    // addressed, followed by the campaign query.
    return QUrl(UTMstringForUrlString(webSiteAddress() + format(kRatePathFormat, {kPro}), campaign));
}

QUrl Tools::webShopUrlWithUTMCampaign(const QString &campaign)
{
    return QUrl(UTMstringForUrlString(webShopAddress(), campaign));
}

QUrl Tools::downloadAppUrlWithAppName(const QString &name, bool isPro, const QString &campaign)
{
    // Example: name "x" with isPro false gives "/apps/iphone/x/lite" after the site address, and
    // then the campaign query.
    const QString path = format(kDownloadPathFormat, {name, isPro ? kPro : kLite});
    return QUrl(UTMstringForUrlString(webSiteAddress() + path, campaign));
}

QString Tools::htmlHyperlinkDownloadLiteAppUrlWithUTMCampaign(const QString &campaign)
{
    return htmlHyperlinkUTMUrlString(webSiteAddress() + kDownloadLitePath, campaign);
}

QString Tools::htmlHyperlinkDownloadProAppUrlWithUTMCampaign(const QString &campaign)
{
    return htmlHyperlinkUTMUrlString(webSiteAddress() + kDownloadProPath, campaign);
}

QUrl Tools::downloadProAppUrlWithUTMCampaign(const QString &campaign)
{
    return QUrl(UTMstringForUrlString(webSiteAddress() + kDownloadProPath, campaign));
}

QUrl Tools::downloadLiteAppUrlWithUTMCampaign(const QString &campaign)
{
    return QUrl(UTMstringForUrlString(webSiteAddress() + kDownloadLitePath, campaign));
}

AttributedString Tools::styledAttributedStringWithHeartRateValue(int value, float fontSize)
{
    // Zero-padding to three digits turns 72 into "072" and leaves 1234 as "1234". The whole text
    // starts in the zero colour.
    const QString text = format(QStringLiteral("%03d"), {value});
    AttributedString styled(text, heartRateFont(fontSize), heartRateZeroColor());
    // Zero and negative values stay entirely in the zero colour. For a positive value, the
    // unpadded digits are looked up in the padded text, so 7 in "007" sits at index 2 and only
    // that digit turns dark.
    if (value > 0) {
        const QString digits = QString::number(value);
        const int at = text.indexOf(digits);
        if (at >= 0)
            styled.addColor(heartRateDigitColor(), at, int(digits.size()));
    }
    return styled;
}
