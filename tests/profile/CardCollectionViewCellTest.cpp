// The card cell: the badge title sized to its text in the hero view's top right corner, a hero view
// that fills its place and follows it, the overlay while highlighted, and a picture of a card.
#include "platform/ui/ImageView.h"
#include "profile/me/CardCollectionViewCell.h"
#include "support/Screenshots.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(CardCell, BadgeTitleHeroViewAndHighlight)
{
    TestEnvironment env;
    CardCollectionViewCell card;
    card.setFrame(QRect(0, 0, 300, 200));
    card.layoutIfNeeded();
    const QRect hero = card.heroView()->frame();
    EXPECT_EQ(hero, QRect(0, 0, 300, 200 - CardCollectionViewCell::kTitleHeight));

    card.setBadgeTitle(QStringLiteral("3 NEW"));
    const QSize text = card.badgeTitleLabel()->sizeThatFits(QSize(1000, 1000));
    const QRect badge = card.badgeTitleLabel()->frame();
    EXPECT_EQ(badge.size(), QSize(text.width() + 8, text.height() + 4));
    EXPECT_EQ(badge.topRight(), hero.topRight());
    EXPECT_FALSE(card.badgeTitleLabel()->isHidden());

    auto *picture = new View();
    card.addHeroView(picture);
    EXPECT_EQ(picture->parentWidget(), card.heroView());
    EXPECT_EQ(picture->frame(), card.heroView()->bounds());
    card.setFrame(QRect(0, 0, 240, 180)); // the hero view shrinks and its content with it
    card.layoutIfNeeded();
    EXPECT_EQ(picture->frame(), card.heroView()->bounds());
    EXPECT_EQ(card.badgeTitleLabel()->frame().topRight(), card.heroView()->frame().topRight());

    // The highlight follows what it is told (and so does the overlay).
    for (bool highlighted : {true, false, true, false}) {
        card.setHighlighted(highlighted);
        EXPECT_EQ(card.isHighlighted(), highlighted);
        EXPECT_EQ(bool(card.highlightOverlay()), highlighted);
    }
}

TEST(CardCell, Picture)
{
    TestEnvironment env;
    screenshotsAtBothSizes(QStringLiteral("profile-card"), [](const QSize &screen) {
        View page;
        page.setFrame(QRect(QPoint(), screen));
        page.setBackgroundColor(QColor(207, 210, 214));
        auto *card = new CardCollectionViewCell(&page);
        card->setFrame(QRect(10, 20, screen.width() - 20, 180));
        auto *hero = new View();
        hero->setBackgroundColor(QColor(0x2b, 0x9a, 0x9a));
        card->addHeroView(hero);
        card->setTitle(QStringLiteral("Weekly summary"));
        card->setBadgeTitle(QStringLiteral("3 NEW"));
        auto *pressed = new CardCollectionViewCell(&page);
        pressed->setFrame(QRect(10, 220, screen.width() - 20, 180));
        pressed->setTitle(QStringLiteral("Pressed card"));
        pressed->setHighlighted(true);
        page.show();
        page.layoutIfNeeded();
        card->layoutIfNeeded();
        pressed->layoutIfNeeded();
        // The badge title sits in the hero view's top right corner, inside the card.
        EXPECT_TRUE(card->badgeTitleLabel() && card->heroView());
        if (card->badgeTitleLabel() && card->heroView()) {
            const QRect badge(card->badgeTitleLabel()->mapTo(&page, QPoint()), card->badgeTitleLabel()->size());
            const QRect hero(card->heroView()->mapTo(&page, QPoint()), card->heroView()->size());
            EXPECT_TRUE(hero.contains(badge));
            EXPECT_GT(badge.center().x(), hero.center().x());
            EXPECT_LT(badge.center().y(), hero.center().y());
        }
        return checkedPicture(page);
    });
}
