#pragma once
// The page that stands in a tab for a screen that is not built yet: an empty page with the
// screen's title in its middle. It styles itself with "PlaceholderViewController" and its label
// with "PlaceholderViewController.titleLabel". Main thread only.
#include "platform/ui/ViewController.h"

class Label;

class PlaceholderViewController : public ViewController {
    Q_OBJECT
public:
    explicit PlaceholderViewController(const QString &title, QObject *parent = nullptr);

    Label *titleLabel() const { return m_titleLabel; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    Label *m_titleLabel = nullptr;
};
