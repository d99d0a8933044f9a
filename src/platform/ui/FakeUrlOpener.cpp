/*
 * Records every URL, then answers the set answer only for allowed ones.
 */
#include "platform/ui/FakeUrlOpener.h"

bool FakeUrlOpener::openURL(const QUrl &url)
{
    m_urls << url;
    return isAllowed(url) && m_answer;
}
