// The profile settings screens: the settings table built from row models group by group, the social
// automatic-posting switches and the user-settings frame, with pictures at both phone sizes.
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "profile/me/KDMeStoryboard.h"
#include "profile/settings/KDMSettingsCell.h"
#include "profile/settings/KDMSettingsViewController.h"
#include "profile/settings/KDMSocialSettingsViewController.h"
#include "profile/settings/KDMUserSettingsViewController.h"
#include "support/Screenshots.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs three rounds of draining the main queue and stepping the shared animator. Work that one
// round queues, such as an animation's completion, is then handled by the next round before the
// test reads the screen.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        drainMainQueue();
        Animator::shared().update();
    }
}

// Builds one row model of the given style and reuse identifier. An omitted detail stays an empty
// QString, so callers can leave it out for styles that show no detail.
KDMTableViewCellPlaceholder::Ptr row(int style, const QString &identifier, const QString &title, const QString &detail = QString())
{
    auto placeholder = std::make_shared<KDMTableViewCellPlaceholder>(style, identifier);
    placeholder->setTitleText(title);
    placeholder->setDetailText(detail);
    return placeholder;
}

// Answers "<no header>" when the section has no header view, and an empty string when the header
// has no Label child. This lets a test tell a missing header from a header with no title.
QString headerText(TableView *table, int section)
{
    View *header = table->headerViewForSection(section);
    if (!header)
        return QStringLiteral("<no header>");
    auto *label = header->findChild<Label *>();
    return label ? label->text() : QString();
}

// The qobject_cast gives null when the cell at that path is not a KDMSettingsCell, so every caller
// asserts on the result before using it.
KDMSettingsCell *cellAt(TableView *table, int section, int row)
{
    return qobject_cast<KDMSettingsCell *>(table->cellForRowAtIndexPath(IndexPath::forRow(row, section)));
}

// A settings screen on a navigation stack in a shown window.
struct ShownSettings {
    // Takes the settings screen from the storyboard by its identifier and puts it under a
    // navigation controller in a visible key window. The settle() at the end lets the view load
    // and the table lay out before a test reads them.
    ShownSettings()
    {
        settings = qobject_cast<KDMSettingsViewController *>(
            KDMeStoryboard::storyboard()->instantiateViewControllerWithIdentifier(KDMeStoryboard::kSettingsViewControllerIdentifier));
        window.setRootViewController(new NavigationController(settings));
        window.makeKeyAndVisible();
        settle();
    }
    Window window;
    KDMSettingsViewController *settings = nullptr;
};

} // namespace

TEST(ProfileSettings, GroupsAreAddedUpToTheIndexAndHeadedByTheirPlace)
{
    // Nothing is added yet, so the screen starts with no groups and no sections.
    ShownSettings shown;
    KDMSettingsViewController *settings = shown.settings;
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->cellPlaceholders().isEmpty());
    EXPECT_EQ(settings->title(), QStringLiteral("Settings"));
    EXPECT_EQ(settings->navigationItem()->rightBarButtonItem(), settings->doneButton());
    EXPECT_EQ(settings->tableView()->numberOfSections(), 0);

    // Adding the first row straight into group 2 also creates empty groups 0 and 1, so the model
    // holds three lists.
    settings->addCellPlaceholder(KDMTableViewCellPlaceholder::buttonCellPlaceholderWithIdentifier(QStringLiteral("b")), 2);
    settle();
    TableView *table = settings->tableView();
    ASSERT_EQ(settings->cellPlaceholders().size(), 3);
    EXPECT_TRUE(settings->cellPlaceholders().at(0).isEmpty());
    EXPECT_TRUE(settings->cellPlaceholders().at(1).isEmpty());
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);
    // The header titles depend only on the group's place: 0 and 1 are titled even while empty, and
    // group 2 has no title.
    EXPECT_EQ(headerText(table, 0), QStringLiteral("User Settings"));
    EXPECT_EQ(headerText(table, 1), QStringLiteral("App Settings"));
    EXPECT_EQ(headerText(table, 2), QString());

    // A later row of a lower group goes to that group; a negative group is refused.
    settings->addCellPlaceholder(row(1, QStringLiteral("n"), QStringLiteral("First")), 0);
    // The environment is created before the refused call so that its log catches the message,
    // which names the controller.
    TestEnvironment env;
    settings->addCellPlaceholder(row(1, QStringLiteral("n"), QStringLiteral("Lost")), -1);
    EXPECT_TRUE(env.logContains(QStringLiteral("KDMSettingsViewController")));
    settle();
    // The refused row changed nothing: there are still three sections, and group 0 holds only
    // "First".
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(settings->cellPlaceholders().at(0).first()->titleText(), QStringLiteral("First"));
}

TEST(ProfileSettings, CellsShowTheirRowModelsInTheirStyle)
{
    // The button factory gives Default style, no accessory and no selection block; the title is
    // set on it later, after the factory call.
    const KDMTableViewCellPlaceholder::Ptr button = KDMTableViewCellPlaceholder::buttonCellPlaceholderWithIdentifier(QStringLiteral("button_cell"));
    EXPECT_EQ(button->style(), KDMSettingsCell::Default);
    EXPECT_EQ(button->accessoryType(), TableViewCell::AccessoryNone);
    EXPECT_FALSE(button->didSelectBlock());

    ShownSettings shown;
    KDMSettingsViewController *settings = shown.settings;
    auto value1 = row(KDMSettingsCell::Value1, QStringLiteral("v1"), QStringLiteral("Name"), QStringLiteral("Ann"));
    value1->setAccessoryType(TableViewCell::AccessoryDisclosureIndicator);
    value1->setImage(Image::named(QStringLiteral("login_icon_email.png")));
    auto subtitle = row(KDMSettingsCell::Subtitle, QStringLiteral("sub"), QStringLiteral("Mail"), QStringLiteral("ann@example.org"));
    // A Default row given a detail still shows no detail label; the cases below expect
    // detailLabel() to be null for it.
    auto plain = row(KDMSettingsCell::Default, QStringLiteral("plain"), QStringLiteral("Plain"), QStringLiteral("never shown"));
    button->setTitleText(QStringLiteral("About"));
    // This row is made with the plain helper but reuses the "button_cell" identifier. It is still
    // centred, so the centring follows the identifier and not the factory.
    auto centred = row(KDMSettingsCell::Default, QStringLiteral("button_cell"), QStringLiteral("Feedback"));
    settings->addCellPlaceholder(value1, 0);
    settings->addCellPlaceholder(subtitle, 0);
    settings->addCellPlaceholder(plain, 1);
    settings->addCellPlaceholder(button, 2);
    // Group 3 comes after group 2 and so opens a fourth section.
    settings->addCellPlaceholder(centred, 3);
    settle();
    TableView *table = settings->tableView();

    // Each case gives a row's place and what its cell must show. Alignment is left for titled rows
    // and centred for "button_cell" rows.
    const struct {
        int section;
        int row;
        int style;
        const char *identifier;
        const char *title;
        const char *detail; // nullptr: the style has no detail label
        int alignment;
    } cases[] = {
        {0, 0, KDMSettingsCell::Value1, "v1", "Name", "Ann", Qt::AlignLeft},
        {0, 1, KDMSettingsCell::Subtitle, "sub", "Mail", "ann@example.org", Qt::AlignLeft},
        {1, 0, KDMSettingsCell::Default, "plain", "Plain", nullptr, Qt::AlignLeft},
        {2, 0, KDMSettingsCell::Default, "button_cell", "About", nullptr, Qt::AlignHCenter},
        {3, 0, KDMSettingsCell::Default, "button_cell", "Feedback", nullptr, Qt::AlignHCenter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        KDMSettingsCell *cell = cellAt(table, c.section, c.row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->cellStyle(), c.style);
        EXPECT_EQ(cell->reuseIdentifier(), QString::fromLatin1(c.identifier));
        EXPECT_EQ(cell->textLabel()->text(), QString::fromLatin1(c.title));
        EXPECT_EQ(cell->textLabel()->textAlignment(), c.alignment);
        if (c.detail)
            EXPECT_EQ(cell->detailLabel()->text(), QString::fromLatin1(c.detail));
        else
            EXPECT_FALSE(cell->detailLabel());
    }
    // Value1 puts title and detail on one line, the detail at the right; the picture comes first.
    KDMSettingsCell *first = cellAt(table, 0, 0);
    EXPECT_EQ(first->accessoryType(), TableViewCell::AccessoryDisclosureIndicator);
    EXPECT_FALSE(first->imageView()->image().isNull());
    // Value1 places both labels on one line. The checks below also require the order picture, then
    // title, then detail, from left to right.
    EXPECT_EQ(first->textLabel()->y(), first->detailLabel()->y());
    EXPECT_GT(first->detailLabel()->x(), first->textLabel()->geometry().right());
    EXPECT_GT(first->textLabel()->x(), first->imageView()->geometry().right());
    // Subtitle puts the detail under the title.
    KDMSettingsCell *second = cellAt(table, 0, 1);
    // Subtitle places the detail label below the title label.
    EXPECT_GT(second->detailLabel()->y(), second->textLabel()->y());
}

TEST(ProfileSettings, SelectionRunsTheRowsBlockOrDeselects)
{
    ShownSettings shown;
    KDMSettingsViewController *settings = shown.settings;
    QList<IndexPath> selected;
    TableView *selectedIn = nullptr;
    QList<IndexPath> displayed;
    // Only this row has blocks. The other row has none, so its tap takes the default path of
    // deselecting.
    auto withBlock = row(1, QStringLiteral("normal_cell"), QStringLiteral("Social Network Accounts"));
    withBlock->setDidSelectBlock([&](TableView *table, const IndexPath &path) {
        selectedIn = table;
        selected << path;
    });
    // This block runs only for the row that has it, so `displayed` gathers just (1,0). The text
    // check inside shows the cell is filled before the block is called.
    withBlock->setWillDisplayBlock([&](TableView *, TableViewCell *cell, const IndexPath &path) {
        displayed << path;
        // The cell is ready: its texts are set before it is shown.
        EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("Social Network Accounts"));
    });
    settings->addCellPlaceholder(row(1, QStringLiteral("normal_cell"), QStringLiteral("User Data")), 0);
    settings->addCellPlaceholder(withBlock, 0);
    settle();
    TableView *table = settings->tableView();
    EXPECT_EQ(displayed, QList<IndexPath>{IndexPath::forRow(1, 0)});

    table->tapRowAtIndexPath(IndexPath::forRow(1, 0));
    EXPECT_EQ(selected, QList<IndexPath>{IndexPath::forRow(1, 0)});
    EXPECT_EQ(selectedIn, table);
    // The row stays selected after its block runs, because the controller leaves deselection to
    // the block.
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(1, 0)); // the block decides

    table->tapRowAtIndexPath(IndexPath::forRow(0, 0));
    settle();
    EXPECT_EQ(selected.size(), 1);
    // A row with no block is deselected once the queue settles, and `selected` does not grow.
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());

    // Coming back to the screen deselects what the block left selected.
    table->selectRowAtIndexPath(IndexPath::forRow(1, 0), false);
    // A full disappear and appear cycle, with no animation, stands in for coming back from a
    // pushed screen. The appear step clears the selection left by the earlier tap.
    settings->beginAppearanceTransition(false, false);
    settings->endAppearanceTransition();
    settings->beginAppearanceTransition(true, false);
    settings->endAppearanceTransition();
    settle();
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
}

TEST(ProfileSettings, DoneDismissesThePresentedScreen)
{
    Window window;
    auto *root = new ViewController();
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    // This one is made directly rather than from the storyboard; its Done button must still
    // dismiss the modal it sits in.
    auto *settings = new KDMSettingsViewController();
    root->presentViewController(new NavigationController(settings), false);
    settle();
    ASSERT_TRUE(root->presentedViewController());
    settings->doneButton()->trigger();
    // Dismissal is animated, so the animator is stepped on each poll until the root has nothing
    // presented.
    ASSERT_TRUE(waitUntil([&] {
        Animator::shared().update();
        return !root->presentedViewController();
    }));
}

TEST(ProfileSettings, SocialSwitchesOnlyNoteTheChange)
{
    TestEnvironment env;
    Window window;
    auto *social = qobject_cast<KDMSocialSettingsViewController *>(
        KDMeStoryboard::storyboard()->instantiateViewControllerWithIdentifier(KDMeStoryboard::kSocialSettingsViewControllerIdentifier));
    ASSERT_TRUE(social);
    window.setRootViewController(new NavigationController(social));
    window.makeKeyAndVisible();
    settle();
    TableView *table = social->tableView();
    // There are two groups, Facebook in section 0 and Twitter in section 1, each holding one
    // switch row.
    ASSERT_EQ(table->numberOfSections(), 2);
    const struct {
        int section;
        const char *header;
        const char *logged;
    } cases[] = {{0, "Facebook", "onAutomaticFacebookPostingChanged:"}, {1, "Twitter", "onAutomaticTwitterPostingChanged:"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(table->numberOfRowsInSection(c.section), 1);
        EXPECT_EQ(headerText(table, c.section), QString::fromLatin1(c.header));
        KDMSettingsCell *cell = cellAt(table, c.section, 0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("cell"));
        EXPECT_EQ(cell->selectionStyle(), TableViewCell::SelectionStyleNone);
        EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("Automatic Posting"));
        // The switch for a group comes from the controller by the section number, not from the
        // cell.
        Switch *toggle = social->postingSwitch(c.section);
        ASSERT_TRUE(toggle);
        EXPECT_FALSE(toggle->isOn());

        // Clearing the log leaves only this switch's line, so the next check requires exactly one
        // line.
        env.clearLog();
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_TRUE(toggle->isOn());
        EXPECT_EQ(env.logLines(), QStringList{QString::fromLatin1(c.logged)});
        // A tap on the row selects nothing.
        table->tapRowAtIndexPath(IndexPath::forRow(0, c.section));
        EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    }
    // Nothing was stored.
    EXPECT_FALSE(QFile::exists(env.defaults().filePath()));
}

TEST(ProfileSettings, UserSettingsIsOneGroupOfFiveEmptyRows)
{
    Window window;
    auto *screen = qobject_cast<KDMUserSettingsViewController *>(
        KDMeStoryboard::storyboard()->instantiateViewControllerWithIdentifier(KDMeStoryboard::kUserSettingsViewControllerIdentifier));
    ASSERT_TRUE(screen);
    // This screen is the window's root, with no navigation controller around it.
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    settle();
    TableView *table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    // All five rows share one identifier and the Value1 style, and each title is empty.
    for (int r = 0; r < 5; ++r) {
        KDMSettingsCell *cell = cellAt(table, 0, r);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("user_settings"));
        EXPECT_EQ(cell->cellStyle(), KDMSettingsCell::Value1);
        EXPECT_TRUE(cell->textLabel()->text().isEmpty());
    }
}

TEST(ProfileSettings, PicturesAtBothSizes)
{
    // The first lambda builds the screen shown at each phone size. The second lambda checks that
    // window after it is shown.
    screenPicturesAtBothSizes(QStringLiteral("profile-settings"), [] {
        auto *settings = new KDMSettingsViewController();
        for (const char *title : {"User Data", "Social Network Accounts"}) {
            auto placeholder = row(KDMSettingsCell::Value1, QStringLiteral("normal_cell"), QString::fromLatin1(title));
            placeholder->setAccessoryType(TableViewCell::AccessoryDisclosureIndicator);
            settings->addCellPlaceholder(placeholder, 0);
        }
        settings->addCellPlaceholder(row(KDMSettingsCell::Subtitle, QStringLiteral("sub"), QStringLiteral("Units"), QStringLiteral("Metric")), 1);
        for (const char *title : {"Show Tutorial", "Invite Friends", "Rate in the App Store", "Feedback", "About"})
            settings->addCellPlaceholder(row(KDMSettingsCell::Default, QStringLiteral("button_cell"), QString::fromLatin1(title)), 2);
        return new NavigationController(settings);
    }, [](ViewController *, Window &window) {
        // Every row shows its title, and the subtitle row its value.
        const QStringList texts = shownTexts(window);
        // Only a sample of the titles is checked; the subtitle row's detail "Metric" must appear
        // as well.
        for (const char *title : {"User Data", "Social Network Accounts", "Units", "Metric", "Show Tutorial", "About"})
            EXPECT_TRUE(texts.contains(QString::fromLatin1(title))) << title;
    });
    // Without a checker lambda, only the pictures are made for the social screen.
    screenPicturesAtBothSizes(QStringLiteral("profile-social-settings"), [] {
        return new NavigationController(new KDMSocialSettingsViewController());
    });
}
