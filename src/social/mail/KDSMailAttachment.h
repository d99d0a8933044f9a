#pragma once
// One attachment of a mail: its bytes, the name under which it travels and its MIME type.
// A plain value; any thread.
#include <QByteArray>
#include <QString>

class KDSMailAttachment {
public:
    KDSMailAttachment() = default;
    KDSMailAttachment(QByteArray data, QString fileName, QString mimeType)
        : m_data(std::move(data)), m_fileName(std::move(fileName)), m_mimeType(std::move(mimeType)) {}

    QByteArray data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    QString mimeType() const { return m_mimeType; }
    void setMimeType(const QString &type) { m_mimeType = type; }

private:
    QByteArray m_data;
    QString m_fileName;
    QString m_mimeType;
};
