#pragma once
// A URL opener for tests: records every URL asked for (allowed or not) and answers `answer()`
// for the allowed ones, false for the others, like the desktop opener. Main thread.
#include "platform/ui/UrlOpener.h"

#include <QList>
#include <QStringList>

class FakeUrlOpener : public UrlOpener {
public:
    bool openURL(const QUrl &url) override;
    // Allowed URLs, and URLs of the schemes set here (applications a test pretends are installed).
    bool canOpenURL(const QUrl &url) override { return isAllowed(url) || m_openableSchemes.contains(url.scheme()); }
    void setOpenableSchemes(const QStringList &schemes) { m_openableSchemes = schemes; }

    QList<QUrl> openedUrls() const { return m_urls; }
    bool answer() const { return m_answer; }
    void setAnswer(bool answer) { m_answer = answer; }

private:
    QList<QUrl> m_urls;
    bool m_answer = true;
    QStringList m_openableSchemes;
};
