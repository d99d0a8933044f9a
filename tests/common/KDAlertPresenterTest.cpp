/*
 * Exercises the default alert presenter and the URL opener. An alert shows as a QMessageBox with
 * the first argument as its text and the second as its informative text. Pressing a button calls
 * the callback once with that button's index, and Escape counts as index 0. The desktop opener
 * refuses URLs that are not web addresses.
 */
#include "common/KDAlertPresenter.h"
#include "common/KDURLOpener.h"

#include "support/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Returns the first visible top-level QMessageBox, or null when none is open, so it can be polled
// both while the box appears and after it closes.
QMessageBox *openMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}
} // namespace

TEST(KDAlertPresenter, MessageBoxReportsThePressedButtonOnce)
{
    KDAlertPresenter::setShared(nullptr); // the screen layer's message box
    std::vector<int> pressed;
    KDAlertPresenter::shared()->showAlert("Rate", "Please", {"No, Thanks", "Rate 5 Stars!"},
                                          [&](int index) { pressed.push_back(index); });
    QMessageBox *box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = openMessageBox()) != nullptr; }));
    EXPECT_EQ(box->text(), "Rate");
    EXPECT_EQ(box->informativeText(), "Please");
    ASSERT_EQ(box->buttons().size(), 2);
    QAbstractButton *rate = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == "Rate 5 Stars!")
            rate = button;
    }
    ASSERT_NE(rate, nullptr);
    rate->click();
    // The test waits for both the callback and the box's close, then drains the queue, so a second
    // callback call would show up as a duplicate.
    ASSERT_TRUE(waitUntil([&] { return !pressed.empty() && !openMessageBox(); }));
    drainMainQueue();
    EXPECT_EQ(pressed, std::vector<int>{1});

    // Escape is the first (cancel) button.
    pressed.clear();
    KDAlertPresenter::shared()->showAlert("Rate", "Please", {"No, Thanks", "Rate 5 Stars!"},
                                          [&](int index) { pressed.push_back(index); });
    ASSERT_TRUE(waitUntil([&] { return (box = openMessageBox()) != nullptr; }));
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<int>{0});
}

TEST(KDURLOpener, DesktopOpenerRefusesAnythingButWebAddresses)
{
    KDURLOpener::setShared(nullptr);
    // A file path, a non-web custom scheme and an empty URL all return false.
    EXPECT_FALSE(KDURLOpener::shared()->openURL(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(KDURLOpener::shared()->openURL(QUrl("itms-apps://store/app")));
    EXPECT_FALSE(KDURLOpener::shared()->openURL(QUrl()));
}
