#pragma once
// Opens one of the application's web addresses (rating page, web shop, download pages) outside the
// application, and when nothing takes it (no web browser, an address the desktop refuses) says so in
// the window instead of doing nothing visible: an alert with the address, so that the person can
// open it by hand. Main thread only.
#include <QString>
#include <QUrl>

class QWidget;

class LinkOpener {
public:
    static const QString kNotOpenedMessage; // "The address could not be opened."
    static const QString kOkButtonTitle;    // "OK"

    // Hands `url` to the shared URL opener; answers whether it was taken. When it was not, an alert
    // over `parent` (the key window when null) tells so and shows the address.
    static bool open(const QUrl &url, QWidget *parent = nullptr);
};
