#pragma once
// What a text field asks and tells while the user edits it. Every call comes on the main thread
// from the field named in it; the field does not own its delegate.
#include "platform/ui/TextRange.h"

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    // False keeps the field from taking the keyboard.
    virtual bool textFieldShouldBeginEditing(TextField *textField) { Q_UNUSED(textField) return true; }
    virtual void textFieldDidBeginEditing(TextField *textField) { Q_UNUSED(textField) }
    // Asked when code resigns the field; false keeps it editing. Losing the focus to another
    // control ends editing without asking.
    virtual bool textFieldShouldEndEditing(TextField *textField) { Q_UNUSED(textField) return true; }
    virtual void textFieldDidEndEditing(TextField *textField) { Q_UNUSED(textField) }
    // Asked before every change the user makes (typing, deleting, pasting): `range` of the current
    // text is about to become `replacement`. False refuses the change. Changes made by code
    // (`setText`) are not asked.
    virtual bool textFieldShouldChangeCharactersInRange(TextField *textField, const TextRange &range,
                                                        const QString &replacement)
    {
        Q_UNUSED(textField) Q_UNUSED(range) Q_UNUSED(replacement) return true;
    }
    // The return key was pressed; the answer is what the platform's return key does with it (nothing
    // here: a screen that wants the keyboard gone resigns the field itself).
    virtual bool textFieldShouldReturn(TextField *textField) { Q_UNUSED(textField) return true; }
};
