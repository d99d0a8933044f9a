// The application's own sheet "heartrate" in the bundle: it loads without a warning, defines the
// variables code reads, and styles only fields that the named screens have.
#include "StyleSheetFixtures.h"
#include "stylesheet/KDDefaultStyleSheet.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QImage>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// The account flow's Back/Next bar.
class BarAppearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor)

public:
    // The sheet reaches this field only through the key path "buttonBarView.backgroundColor".
    QColor backgroundColor;
};

// The account-flow controller's appearance fields, as a stand-in for the real screen.
class LoginModuleAppearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(QImage headerBarImage MEMBER headerBarImage)
    Q_PROPERTY(QImage titleImage MEMBER titleImage)
    Q_PROPERTY(QImage backgroundImage MEMBER backgroundImage)
    Q_PROPERTY(QImage bigButtonBackgroundImageNormal MEMBER bigButtonBackgroundImageNormal)
    Q_PROPERTY(QImage bigButtonBackgroundImagePressed MEMBER bigButtonBackgroundImagePressed)
    Q_PROPERTY(QImage smallButtonBackgroundImageNormal MEMBER smallButtonBackgroundImageNormal)
    Q_PROPERTY(QImage smallButtonBackgroundImagePressed MEMBER smallButtonBackgroundImagePressed)
    Q_PROPERTY(QImage facebookIconImage MEMBER facebookIconImage)
    Q_PROPERTY(QImage emailIconImage MEMBER emailIconImage)
    Q_PROPERTY(QImage loginIconImage MEMBER loginIconImage)
    Q_PROPERTY(QImage laterIconImage MEMBER laterIconImage)
    Q_PROPERTY(QColor buttonTextColor MEMBER buttonTextColor)
    Q_PROPERTY(QImage buttonBarButtonBackgroundImageNormal MEMBER buttonBarButtonBackgroundImageNormal)
    Q_PROPERTY(QImage buttonBarButtonBackgroundImagePressed MEMBER buttonBarButtonBackgroundImagePressed)
    Q_PROPERTY(QImage stepProgressViewStepImageNormal MEMBER stepProgressViewStepImageNormal)
    Q_PROPERTY(QImage stepProgressViewStepImageHighlighted MEMBER stepProgressViewStepImageHighlighted)
    Q_PROPERTY(QColor stepProgressViewTint MEMBER stepProgressViewTint)
    Q_PROPERTY(QColor stepLabelsActiveColor MEMBER stepLabelsActiveColor)
    Q_PROPERTY(QColor stepLabelsInactiveColor MEMBER stepLabelsInactiveColor)
    Q_PROPERTY(QColor textColor MEMBER textColor)
    Q_PROPERTY(QColor mainUIColor MEMBER mainUIColor)

public:
    // The object name and parent make bar findable as the child "buttonBarView". As a member, bar
    // is destroyed before the QObject base, and in doing so it leaves its parent's child list, so
    // it is not deleted twice.
    LoginModuleAppearance() { bar.setObjectName(QStringLiteral("buttonBarView")); bar.setParent(this); }
    BarAppearance bar;
    QImage headerBarImage, titleImage, backgroundImage, bigButtonBackgroundImageNormal, bigButtonBackgroundImagePressed,
        smallButtonBackgroundImageNormal, smallButtonBackgroundImagePressed, facebookIconImage, emailIconImage,
        loginIconImage, laterIconImage, buttonBarButtonBackgroundImageNormal, buttonBarButtonBackgroundImagePressed,
        stepProgressViewStepImageNormal, stepProgressViewStepImageHighlighted;
    QColor buttonTextColor, stepProgressViewTint, stepLabelsActiveColor, stepLabelsInactiveColor, textColor, mainUIColor;
};

// Rooted at the source bundle directory, so these tests read the shipped sheets rather than the
// fixtures.
std::shared_ptr<Bundle> applicationBundle()
{
    return std::make_shared<Bundle>(QStringLiteral(KD_SOURCE_BUNDLE_DIR));
}

// Loads the application's sheet and checks its imports, its log output and the variables read by
// code.
TEST(HeartrateStyleSheet, LoadsWithItsImportsAndDefinesTheVariablesCodeReads)
{
    // Created before the sheet so that it captures the load's log lines.
    TestEnvironment environment;
    KDDefaultStyleSheet sheet(QStringLiteral("heartrate"), applicationBundle());
    // The list is compared in order: the imports come before "heartrate", which is last. A changed
    // import order or an extra file fails the test.
    EXPECT_EQ(sheet.loadedFiles(),
              (QStringList{QStringLiteral("heartrate-palette"), QStringLiteral("heartrate-account"), QStringLiteral("heartrate-measurement"),
                           QStringLiteral("heartrate-settings"), QStringLiteral("heartrate-measure"),
                           QStringLiteral("heartrate-history"), QStringLiteral("heartrate-screens"), QStringLiteral("heartrate")}));
    // Exactly one line, the load summary, is expected. Any warning during loading adds a line and
    // fails.
    EXPECT_EQ(environment.logLines().size(), 1) << environment.logLines().join(QLatin1Char('\n')).toStdString(); // the summary
    EXPECT_TRUE(sheet.getMainColor().isValid());
    EXPECT_TRUE(sheet.getMainTintColor().isValid());
    // These image variables must name .png files.
    for (const char *name : {"$navBarButtonImageRed", "$navBarButtonImageRedPressed", "$navBarButtonImageBlack", "$navBarBackButtonImageBlack"})
        EXPECT_TRUE(sheet.variablesDict().value(QString::fromUtf8(name)).toString().endsWith(QStringLiteral(".png"))) << name;
    // Every colour of the palette converts.
    for (auto it = sheet.variablesDict().constBegin(); it != sheet.variablesDict().constEnd(); ++it) {
        if (it.value().toString().startsWith(QStringLiteral("0x"))) {
            EXPECT_EQ(sheet.objectForVariableName(it.key()).typeId(), QMetaType::QColor) << it.key().toStdString();
        }
    }
}

// Checks that the set of style names equals the table's keys exactly and that every key of each
// style is in its allowed list. It then applies the login module style to a matching object.
TEST(HeartrateStyleSheet, StylesOnlyTheFieldsOfTheScreensItNames)
{
    const QStringList loginModule{
        "headerBarImage", "titleImage", "backgroundImage", "bigButtonBackgroundImageNormal", "bigButtonBackgroundImagePressed",
        "smallButtonBackgroundImageNormal", "smallButtonBackgroundImagePressed", "facebookIconImage", "emailIconImage",
        "loginIconImage", "laterIconImage", "buttonTextColor", "buttonBarButtonBackgroundImageNormal",
        "buttonBarButtonBackgroundImagePressed", "stepProgressViewStepImageNormal", "stepProgressViewStepImageHighlighted",
        "stepProgressViewTint", "stepLabelsActiveColor", "stepLabelsInactiveColor", "textColor", "mainUIColor",
        "buttonBarView.backgroundColor"};
    // Shared allowed keys for plain text labels.
    const QStringList label{"font", "textColor"};
    // Maps each style name to the keys it may set. An empty list means the style may set nothing,
    // and dotted entries are key paths into a child.
    const QHash<QString, QStringList> fields{
        {"KDLoginModuleViewController", loginModule},
        {"KDLoginStartViewController", {"textColor", "buttonTextColor", "hideLinesBetweenBigButtons"}},
        {"KDLoginStartViewController.ltButton", {"titleColor", "backgroundColor", "font"}},
        {"KDLoginViewController", {"textColor", "forgotPasswordTextColor", "forgotPasswordShadowColor"}},
        {"KDLoginViewController.borderLabel", {"textColor"}},
        {"KDLoginViewController.errorLabel", {"textColor"}},
        {"KDForgotPasswordViewController", {"headerLabel.textColor", "descriptionLabel.textColor"}},
        {"KDForgotPasswordViewController.resetPasswordButton", {"titleColor", "backgroundColor", "font"}},
        {"TermsOfServiewViewController", {"mainUIColor"}},
        {"KDRegisterEmailViewController", {"errorLabel.textColor"}},
        {"KDRegisterNameViewController", {"errorLabel.textColor"}},
        {"KDRegisterUserInfoViewController", {"errorMsgLabel.textColor"}},
        {"KDRegisterUserCalcViewController", {"weightPicker.textColor"}},
        {"KDRegisterHeightViewController", {"heightPicker.textColor"}},
        {"KDMeViewController", {"backgroundColor"}},
        {"KDMeViewController.nameLabel", label},
        {"KDMeViewController.birthdayLabel", label},
        {"KDMeViewController.userImageViewContainer", {"backgroundColor"}},
        {"KDMeViewController.userImageView", {"backgroundColor"}},
        {"KDMeViewController.recordValueLabel", label},
        {"KDMeViewController.recordTitleLabel", label},
        {"KDMeViewController.recordLabel", label},
        {"KDMeViewController.recordsBackgroundView", {"backgroundColor"}},
        {"KDMeViewController.badgesCollectionView", {"backgroundColor"}},
        {"BadgeDetailViewController", {"backgroundColor"}},
        {"HeartRateMeasurementCell", {}},
        {"HeartRateMeasurementCell.containerView", {}},
        {"HeartRateMeasurementCell.heartRateLabel", {"font"}},
        {"HeartRateMeasurementCell.bpmLabel", {"font", "textColor"}},
        {"HeartRateMeasurementCell.dateLabel", {"font", "textColor"}},
        {"HeartRateMeasurementCell.measurementTypeLabel", {"font", "textColor"}},
        {"HeartRateMeasurementCell.measurementTypeImage", {}},
        {"MeasureDetailViewController", {"backgroundColor"}},
        {"MeasureDetailViewController.navigationBar", {}},
        {"MeasureDetailViewController.contentView", {"backgroundColor"}},
        {"MeasureDetailViewController.measureLabel", {"font", "textColor"}},
        {"MeasureDetailViewController.feelingLabel", {"font", "textColor"}},
        {"MeasureDetailViewController.additionalInfoLabel", {"font", "textColor"}},
        {"MeasureDetailViewController.measurementTypeOptionView", {}},
        {"MeasureDetailViewController.feelingOptionView", {}},
        {"MeasureDetailViewController.noteTextField", {"font", "textColor"}},
        {"MeasureDetailViewController.shareContainerView", {}},
        {"MeasurementDetailShareViewController", {"backgroundColor"}},
        {"MeasurementDetailShareViewController.shareITLabel", {"font", "textColor"}},
        {"MeasurementDetailShareViewController.facebookButton", {}},
        {"MeasurementDetailShareViewController.twitterButton", {}},
        {"MeasurementDetailShareViewController.mailButton", {}},
        {"MeasurementDetailShareViewController.googlePlusButton", {}},
        {"HistoryViewController", {"backgroundColor"}},
        {"HistoryViewController.navigationBar", {}},
        {"HistoryViewController.containerView", {}},
        {"HistoryViewController.tableView", {"backgroundColor"}},
        {"HistoryViewController.noContentView", {"backgroundColor"}},
        {"HistoryViewController.measureNowButton", {"font", "textColor"}},
        {"HeartRateMeasurementSectionHeader", {}},
        {"HeartRateMeasurementSectionHeader.numberLabel", {"backgroundColor", "textColor"}},
        {"HeartRateMeasurementSectionHeader.dateLabel", {"textColor"}},
        {"HistoryGraphViewController", {}},
        {"HistoryGraphViewController.backgroundImage", {}},
        {"HistoryGraphViewController.maxBorderValueLabel", {"font", "textColor"}},
        {"HistoryGraphViewController.midBorderValueLabel", {"font", "textColor"}},
        {"HistoryGraphViewController.minBorderValueLabel", {"font", "textColor"}},
        {"HistoryGraphViewController.averageValueLabel", {"font", "textColor"}},
        {"HistoryGraphViewController.infoLabel", {"font", "textColor"}},
        {"HistoryGraphViewController.noContentLabel", {"font", "textColor"}},
        {"MeasurementTypeFilterViewController", {}},
        {"PlaceholderViewController", {"backgroundColor"}},
        {"SettingsViewController", {"backgroundColor"}},
        {"SettingsViewController.loginHeadlineRedLabel", {"textColor"}},
        {"SettingsViewController.loginDescriptionLabel", {"textColor"}},
        {"SettingsViewController.loginButton", {"titleColor"}},
        {"SettingsViewController.logoutButton", {"titleColor"}},
        {"SettingsViewController.crossPromoButton", {"titleColor"}},
        {"SettingsViewController.versionLabel", {"textColor"}},
        {"SettingsTableCell.settingLabel", {"textColor"}},
        {"SettingsTableCell.timeLabel", {"textColor"}},
        {"RemindMeViewController", {"backgroundColor"}},
        {"RemindMeViewController.timePicker", {"backgroundColor"}},
        {"RemindMeSwitchCell.remindLabel", {"textColor"}},
        {"RemindMeSwitchCell.remindMeSwitch", {"onTintColor"}},
        {"PlaceholderViewController.titleLabel", {"textColor"}},
        {"MeasureViewController", {"backgroundColor"}},
        {"MeasureViewController.circleTrack", {"backgroundColor"}},
        {"MeasureViewController.circleFace", {"backgroundColor"}},
        {"MeasureViewController.circularProgressView", {}},
        {"MeasureViewController.heartImageView", {}},
        {"MeasureViewController.heartRateValueLabel", {}},
        {"MeasureViewController.bpmLabel", {"font", "textColor"}},
        {"MeasureViewController.graphView", {}},
        {"MeasureViewController.infoLabel", {"font", "textColor"}},
        {"MeasureViewController.lastMeasurementCellHeadline", {"font", "textColor"}},
        {"MeasureViewController.lastMeasurementCellContainer", {}},
        {"MeasureViewController.howToMeasureLabel", {"font", "textColor"}},
        {"StartUpLoadingViewController", {"backgroundColor"}},
        {"StartUpLoadingViewController.serverLabel", {"font", "textColor"}},
        {"CrosspromoViewController", {"backgroundColor"}},
        {"CrosspromoViewController.topTitleLabel", label},
        {"CrosspromoViewController.bottomTitleLabel", label},
        {"CrosspromoViewController.appNameLabel", label},
        {"CrosspromoViewController.downloadButton", {"font", "titleColor"}},
        {"CrosspromoViewController.closeButton", {}},
        {"TourViewController", {"backgroundColor"}},
        {"TourViewController.titleLabel", label},
        {"TourViewController.descriptionLabel", label},
        {"TourViewController.pageControl", {}},
        {"TourViewController.closeButton", {}},
        {"TourViewController.dataCarousel", {}},
        {"HeartRateGraphViewController", {"backgroundColor"}},
        {"HeartRateGraphViewController.graphImageView", {}},
        {"HeartRateGraphViewController.minValueLabel", label},
        {"HeartRateGraphViewController.midValueLabel", label},
        {"HeartRateGraphViewController.maxValueLabel", label},
        {"HeartRateGraphViewController.bubbleView", {}},
        {"HeartRateGraphViewController.bubbleValueLabel", {}},
        {"HeartRateGraphViewController.bubbleValueUnitLabel", label},
        {"HeartRateGraphViewController.bubbleBackgroundLabel", {"backgroundColor"}},
        {"HeartRateGraphViewController.bubbleArrowView", {}},
    };
    TestEnvironment environment;
    KDStyleSheet sheet(QStringLiteral("heartrate"), applicationBundle());
    // Set equality fails on a style missing from the sheet and also on a style the table does not
    // list.
    EXPECT_EQ(QSet<QString>(sheet.stylesDict().keyBegin(), sheet.stylesDict().keyEnd()), QSet<QString>(fields.keyBegin(), fields.keyEnd()));
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        // value_or treats a style without a map body as having no keys, so such a style passes
        // this loop.
        const std::optional<QVariantMap> body = sheet.getStyleObject(it.key());
        for (const QString &key : body.value_or(QVariantMap()).keys())
            EXPECT_TRUE(it.value().contains(key)) << it.key().toStdString() << " styles " << key.toStdString();
    }

    // The controller's colours and pictures arrive, and its bar's colour.
    LoginModuleAppearance appearance;
    // Clears the log so that only lines produced by the styling below are checked.
    environment.clearLog();
    sheet.styleElementWithStyles(&appearance, QStringLiteral("KDLoginModuleViewController"));
    EXPECT_EQ(appearance.mainUIColor, QColor(0xB9, 0x00, 0x65));
    EXPECT_EQ(appearance.buttonTextColor, QColor(Qt::white));
    EXPECT_EQ(appearance.stepProgressViewTint, QColor(0x6E, 0x1F, 0x82));
    // Only validity is checked here, and it proves the colour arrived through the child key path.
    EXPECT_TRUE(appearance.bar.backgroundColor.isValid());
    // Non-null images show that the files were found and decoded.
    for (const QImage *image : {&appearance.headerBarImage, &appearance.backgroundImage, &appearance.stepProgressViewStepImageNormal})
        EXPECT_FALSE(image->isNull());
    // An empty log means no key of the style failed on this object.
    EXPECT_TRUE(environment.logLines().isEmpty()) << environment.logLines().join(QLatin1Char('\n')).toStdString();
}

} // namespace

#include "KDStyleSheetHeartrateTest.moc"
