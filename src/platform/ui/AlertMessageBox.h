#pragma once
// The QMessageBox that shows an alert inside the phone window: it keeps the width it is given
// (280 points for an alert, the window's width for an action sheet), wraps its texts to it and
// places itself centred (alert) or at the bottom (action sheet) of its parent each time it lays
// out. Main thread only; made and owned (deleted on close) by MessageBoxAlertPresenter.
#include <QMessageBox>

class AlertMessageBox : public QMessageBox {
    Q_OBJECT
public:
    AlertMessageBox(int width, bool bottom, QWidget *parent);

protected:
    bool event(QEvent *event) override;

private:
    void fit();

    int m_width;
    bool m_bottom;
    bool m_fitting = false;
};
