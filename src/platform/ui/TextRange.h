#pragma once
// A run of characters in a text (location and length, in UTF-16 units as QString counts them), and
// the one change that turns one text into another: the range of the old text that is replaced and
// the text that replaces it (the smallest such change: common start and end are left out).
// A value type.
#include <QString>

struct TextRange {
    int location = 0;
    int length = 0;

    bool operator==(const TextRange &other) const { return location == other.location && length == other.length; }

    // The change from `before` to `after`; `replacement` receives the inserted text.
    static TextRange changeBetween(const QString &before, const QString &after, QString *replacement)
    {
        int prefix = 0;
        const int shorter = int(qMin(before.size(), after.size()));
        while (prefix < shorter && before[prefix] == after[prefix])
            ++prefix;
        int suffix = 0;
        while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        if (replacement)
            *replacement = after.mid(prefix, after.size() - prefix - suffix);
        return TextRange{prefix, int(before.size()) - prefix - suffix};
    }
};
