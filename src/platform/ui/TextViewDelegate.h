#pragma once
// What a text view asks and tells while the user edits it. Every call comes on the main thread from
// the view named in it; the view does not own its delegate.
#include "platform/ui/TextRange.h"

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;

    virtual bool textViewShouldBeginEditing(TextView *textView) { Q_UNUSED(textView) return true; }
    virtual void textViewDidBeginEditing(TextView *textView) { Q_UNUSED(textView) }
    // Asked when code resigns the view; losing the focus to another control ends without asking.
    virtual bool textViewShouldEndEditing(TextView *textView) { Q_UNUSED(textView) return true; }
    virtual void textViewDidEndEditing(TextView *textView) { Q_UNUSED(textView) }
    // Asked before every change the user makes; `text()` still answers the text before it. The
    // return key arrives as the replacement "\n". False refuses the change.
    virtual bool textViewShouldChangeTextInRange(TextView *textView, const TextRange &range, const QString &text)
    {
        Q_UNUSED(textView) Q_UNUSED(range) Q_UNUSED(text) return true;
    }
    // After every change the user made.
    virtual void textViewDidChange(TextView *textView) { Q_UNUSED(textView) }
};
