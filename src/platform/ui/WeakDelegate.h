#pragma once
// A non-owning reference to a delegate (a protocol given as an abstract class). When the object
// behind it is also a QObject, the reference clears itself when that object is destroyed, so a
// control never calls a delegate that has gone; a plain C++ delegate must outlive the control or
// be unset first. Main thread only, like the controls that hold it.
#include <QObject>
#include <QPointer>

template <typename Delegate>
class WeakDelegate {
public:
    WeakDelegate() = default;

    void set(Delegate *delegate)
    {
        m_delegate = delegate;
        m_object = dynamic_cast<QObject *>(delegate);
        m_tracked = m_object != nullptr;
    }
    Delegate *get() const
    {
        if (m_tracked && !m_object)
            return nullptr;
        return m_delegate;
    }
    Delegate *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Delegate *m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_tracked = false;
};
