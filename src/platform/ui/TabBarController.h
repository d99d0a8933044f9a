#pragma once
// A tab bar controller: its screens' views above a tab bar of their tab bar items; the selected
// screen is on screen. Selection goes through the virtual `setSelectedIndex`, which a subclass may
// override (a tap on a tab, `setSelectedViewController` and code all land there). A switch between
// tabs gives the leaving screen will-disappear, the arriving one will-appear, then did-disappear
// and did-appear (not animated). A tap on the selected tab pops its navigation stack to the root.
//
// The tabs are the controller's children (parentless ones adopted). Main thread only.
#include "platform/ui/ViewController.h"

class TabBar;

class TabBarController : public ViewController {
    Q_OBJECT
public:
    explicit TabBarController(QObject *parent = nullptr);
    ~TabBarController() override;

    QList<ViewController *> viewControllers() const;
    // Replaces the tabs; the selection stays at its index when it still exists, else becomes 0.
    void setViewControllers(const QList<ViewController *> &controllers);

    int selectedIndex() const { return m_selected; }
    virtual void setSelectedIndex(int index);
    ViewController *selectedViewController() const;
    virtual void setSelectedViewController(ViewController *controller);

    TabBar *tabBar();

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    QList<ViewController *> appearanceChildren() const override;
    // A tap on tab `index` (through the bar).
    virtual void tabTapped(int index);

private:
    void showSelected(ViewController *previous);

    QList<QPointer<ViewController>> m_tabs;
    int m_selected = -1;
    TabBar *m_tabBar = nullptr;
    View *m_content = nullptr;
};
