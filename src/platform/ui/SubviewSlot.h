#pragma once
// A view that keeps one replaceable subview in a member (a cell's background view, say) puts a new
// one in with this: the previous occupant is deleted and the new one becomes a subview of `owner`.
// Answers false when `view` is already there (nothing changes). Main thread only.
#include "platform/ui/View.h"

inline bool replaceSubviewInSlot(View *owner, View *&slot, View *view)
{
    if (view == slot)
        return false;
    delete slot;
    slot = view;
    if (view)
        owner->addSubview(view);
    return true;
}
