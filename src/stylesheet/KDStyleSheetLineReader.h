#pragma once
// Reads a text file line by line, in chunks of `chunkSize` bytes from a byte offset, without loading
// the whole file. A line ends at LF, CR LF or a lone CR, wherever the chunk boundaries fall; the last
// line of a file without a final line end comes without delimiter. Lines are decoded as UTF-8: a line
// that is not valid UTF-8 reads as none, like the end of the file.
// One reader belongs to one thread; it owns its open file and closes it when destroyed.
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

class KDStyleSheetLineReader {
public:
    using LineBlock = std::function<void(const QString &line, bool *stop)>;

    // Opens `path` for reading; `isOpen()` tells whether that worked.
    explicit KDStyleSheetLineReader(const QString &path);

    bool isOpen() const { return m_open; }

    // The next line with its delimiter, or none at the end (or for a line that is not UTF-8).
    std::optional<QString> readLine();
    // `readLine` trimmed of white space and line ends at both ends.
    std::optional<QString> readTrimmedLine();
    // Calls `block` with each line until the lines end or the block sets `*stop`.
    void enumerateLinesUsingBlock(const LineBlock &block);
    void enumerateTrimmedLinesUsingBlock(const LineBlock &block);

    quint64 chunkSize() const { return m_chunkSize; }
    // A chunk size of 0 reads one byte at a time.
    void setChunkSize(quint64 size) { m_chunkSize = size == 0 ? 1 : size; }

    quint64 currentOffset() const { return m_currentOffset; }
    quint64 totalFileLength() const { return m_totalFileLength; }

private:
    QFile m_file;
    bool m_open = false;
    quint64 m_currentOffset = 0;
    quint64 m_totalFileLength = 0;
    quint64 m_chunkSize = 10;
};
