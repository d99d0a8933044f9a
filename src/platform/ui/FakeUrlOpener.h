#pragma once
// A URL opener for tests: records every URL asked for (allowed or not) and answers `answer()`
// for the allowed ones, false for the others, like the desktop opener. Main thread.
#include "platform/ui/UrlOpener.h"

#include <QList>

class FakeUrlOpener : public UrlOpener {
public:
    bool openURL(const QUrl &url) override;

    QList<QUrl> openedUrls() const { return m_urls; }
    bool answer() const { return m_answer; }
    void setAnswer(bool answer) { m_answer = answer; }

private:
    QList<QUrl> m_urls;
    bool m_answer = true;
};
