#pragma once
// Collects the Qt warnings (qWarning, and Qt's own, such as "QPainter::begin: ...") printed while it
// lives, from every thread, and passes every message on to the handler it replaced. One at a time.
#include <QStringList>
#include <QtGlobal>

#include <mutex>

class QtWarningCapture {
public:
    QtWarningCapture()
    {
        {
            std::lock_guard<std::mutex> lock(mutex());
            captured().clear();
        }
        m_previous = qInstallMessageHandler(&QtWarningCapture::handle);
    }
    ~QtWarningCapture() { qInstallMessageHandler(m_previous); }
    QtWarningCapture(const QtWarningCapture &) = delete;
    QtWarningCapture &operator=(const QtWarningCapture &) = delete;

    static QStringList warnings()
    {
        std::lock_guard<std::mutex> lock(mutex());
        return captured();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            std::lock_guard<std::mutex> lock(mutex());
            captured().append(message);
        }
        if (m_previous)
            m_previous(type, context, message);
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &captured()
    {
        static QStringList list;
        return list;
    }

    static inline QtMessageHandler m_previous = nullptr;
};
