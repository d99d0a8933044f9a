#pragma once
// The cross-promotion screen: download buttons for the maker's other applications, two on top
// under "Get our premium apps now!" and four below under the title of the maker's fitness
// collection. A button logs its click and opens the application's download page (pro, campaign
// "cross_promo_v1") through the UrlOpener; the close button tells the delegate, which dismisses the
// screen. Opened after a measurement (`afterSession`), from the settings, or as a tab (`fromTabBar`,
// which hides the close button).
//
// Main thread only. The screen owns its views; the delegate is not owned (it is dropped when it is
// a QObject that goes away).
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

#include <QList>
#include <QPointer>
#include <optional>

class CrosspromoViewControllerDelegate;

class CrosspromoViewController : public ViewController {
    Q_OBJECT
public:
    // One of the maker's applications behind a button.
    struct App {
        QString eventLabel; // "quendalPRO"
        QString urlName;    // "quendal"
    };

    static const QString kDownloadButtonImageName; // "download_btn"
    static const QString kCampaign;                // "cross_promo_v1"
    static const QString kClickedEventFormat;      // "CrossPromo.%@.Clicked(%@)"
    static const QList<int> kTopTags;              // 1, 2
    static const QList<int> kBottomTags;           // 11, 12, 21, 22

    explicit CrosspromoViewController(QObject *parent = nullptr);

    bool afterSession() const { return m_afterSession; }
    void setAfterSession(bool afterSession) { m_afterSession = afterSession; }
    bool fromTabBar() const { return m_fromTabBar; }
    // Set before the view loads.
    void setFromTabBar(bool fromTabBar) { m_fromTabBar = fromTabBar; }
    CrosspromoViewControllerDelegate *delegate() const;
    void setDelegate(CrosspromoViewControllerDelegate *delegate);

    // The application behind a button of the top group (any tag) or the bottom group (none for an
    // unknown tag).
    static App topApp(int tag);
    static std::optional<App> bottomApp(int tag);
    // "CrossPromo.<AfterSession|Tabbar|Settings>.Clicked(<label>)".
    QString analyticsClickedMessageForApp(const QString &label) const;

    // ---- Actions ----
    void closedButtonPressed();
    void topDownloadButtonPressed(Button *button);
    void bottomDownloadButtonPressed(Button *button);

    // ---- Views ----
    QList<Button *> topButtons() const;
    QList<Button *> bottomButtons() const;
    Label *topTitleLabel() const { return m_topTitleLabel; }
    Label *bottomTitleLabel() const { return m_bottomTitleLabel; }
    Button *closeButton() const { return m_closeButton; }
    int topTitleTopConstraint() const { return m_topTitleTop; }
    int logoBottomConstraint() const { return m_logoBottom; }
    // Logo to the last row of buttons, as laid out.
    int contentHeight() const { return m_contentHeight; }

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    struct Row {
        QPointer<ImageView> icon;
        QPointer<Label> name;
        QPointer<Button> button;
        QString urlName;
    };

    void setupViews();
    void applyStyle();
    void localizeUI();
    void layoutViews();
    // Places everything below `top`; answers the content's height.
    int placeViews(int top);
    void openApp(const App &app);
    Row makeRow(int tag, bool top);

    bool m_afterSession = false;
    bool m_fromTabBar = false;
    WeakDelegate<CrosspromoViewControllerDelegate> m_delegate;
    int m_topTitleTop = 12;
    int m_logoBottom = 10;
    int m_contentHeight = 0;

    QPointer<ImageView> m_logoView;
    QPointer<Label> m_topTitleLabel;
    QPointer<Label> m_bottomTitleLabel;
    QPointer<Button> m_closeButton;
    QList<Row> m_topRows;
    QList<Row> m_bottomRows;
};
