/*
 * Reads lines by byte offset. Each readLine seeks to m_currentOffset and reads chunks of
 * m_chunkSize bytes until a line end appears. It then moves the offset just past that end and
 * decodes the collected bytes as UTF-8. The offset, not the file position, is the reader's state,
 * which is why every call starts with a seek. The two enumerate methods repeat readLine or
 * readTrimmedLine until none comes back or the block asks to stop.
 */
#include "stylesheet/KDStyleSheetLineReader.h"

#include <QStringDecoder>

KDStyleSheetLineReader::KDStyleSheetLineReader(const QString &path)
    : m_file(path)
{
    // The length is taken once at open; bytes appended later are never read.
    m_open = m_file.open(QIODevice::ReadOnly);
    if (m_open)
        m_totalFileLength = static_cast<quint64>(m_file.size());
}

std::optional<QString> KDStyleSheetLineReader::readLine()
{
    if (!m_open || m_currentOffset >= m_totalFileLength)
        return std::nullopt;
    if (!m_file.seek(static_cast<qint64>(m_currentOffset)))
        return std::nullopt;

    QByteArray line;
    while (m_currentOffset < m_totalFileLength) {
        // Example: chunk size 10, a 25-byte file and offset 20 give a read of 5 bytes.
        const quint64 wanted = std::min(m_chunkSize, m_totalFileLength - m_currentOffset);
        const QByteArray chunk = m_file.read(static_cast<qint64>(wanted));
        if (chunk.isEmpty()) {
            // The file shrank under us: what was read is the last line.
            m_currentOffset = m_totalFileLength;
            break;
        }
        qsizetype end = -1;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            // Only the first line end in the chunk counts; the bytes after it are dropped and read
            // again by the next call's seek.
            if (chunk[i] == '\n' || chunk[i] == '\r') {
                end = i + 1;
                break;
            }
        }
        if (end < 0) {
            line += chunk;
            m_currentOffset += static_cast<quint64>(chunk.size());
            continue;
        }
        line += chunk.left(end);
        m_currentOffset += static_cast<quint64>(end);
        // Example with chunk size 2 and "a\r\nb": the chunk "a\r" ends at its CR, so getChar reads
        // the '\n' after it, giving "a\r\n" and offset 3. A byte other than '\n' is not consumed,
        // since the offset stays put.
        if (chunk[end - 1] == '\r' && m_currentOffset < m_totalFileLength) {
            // A CR LF pair may straddle two chunks: look at the byte after the CR.
            char next = 0;
            if (end < chunk.size()) {
                next = chunk[end];
            } else if (!m_file.getChar(&next)) {
                next = 0;
            }
            if (next == '\n') {
                line += '\n';
                m_currentOffset += 1;
            }
        }
        break;
    }

    // The whole line is decoded at once, so a multi-byte character split across chunks decodes
    // correctly. CR and LF bytes never occur inside a UTF-8 sequence, so a line never splits one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(line);
    // The offset has already moved past the bad line, so a direct caller could read on; the
    // enumerate loops stop here instead.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> KDStyleSheetLineReader::readTrimmedLine()
{
    std::optional<QString> line = readLine();
    // QString::trimmed strips all white space, including the CR and LF the line kept.
    if (line)
        *line = line->trimmed();
    return line;
}

void KDStyleSheetLineReader::enumerateLinesUsingBlock(const LineBlock &block)
{
    bool stop = false;
    while (!stop) {
        const std::optional<QString> line = readLine();
        if (!line)
            return;
        // The block may set stop while handling this line; the loop ends before reading another.
        block(*line, &stop);
    }
}

void KDStyleSheetLineReader::enumerateTrimmedLinesUsingBlock(const LineBlock &block)
{
    bool stop = false;
    while (!stop) {
        const std::optional<QString> line = readTrimmedLine();
        if (!line)
            return;
        block(*line, &stop);
    }
}
