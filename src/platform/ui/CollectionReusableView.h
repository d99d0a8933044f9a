#pragma once
// A view a collection view hands out again after it scrolled away: section headers, and the base of
// every cell. `prepareForReuse` runs before it is handed out again. Main thread only; the collection
// view owns the views it shows and pools.
#include "platform/ui/View.h"

class CollectionReusableView : public View {
    Q_OBJECT
public:
    explicit CollectionReusableView(QWidget *parent = nullptr) : View(parent) {}

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(const QString &identifier) { m_reuseIdentifier = identifier; }
    virtual void prepareForReuse() {}

private:
    QString m_reuseIdentifier;
};
