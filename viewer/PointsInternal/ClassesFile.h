#pragma once
// The class list of a cache (N.classList): a Qt data stream of version 4.8 (big-endian)
// holding one QVector<int> of the class codes present. Readers keep the codes as a set of
// 16-bit classes. One thread at a time.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

class ClassesFile {
public:
    // Reads the file; a missing, broken or oversized file (or no name) leaves the set empty.
    explicit ClassesFile(QString fileName);

    QSet<quint16> getClasses() const { return classes; }
    // Replaces the set and writes the file (ascending codes); false when it cannot be written,
    // the set then as it was (`problem`, when given, the writer's reason and its errno or 0).
    bool setClasses(QSet<quint16> newClasses, QString* problem = nullptr, int* systemError = nullptr);

    // The stream bytes of `codes`, in the order given.
    static QByteArray encode(const QVector<int>& codes);
    // The codes of a stream; none when the count is more than the bytes hold.
    static std::optional<QVector<int>> decode(const QByteArray& bytes);
    // Replaces `path` with the list (a sibling copy renamed over it); false when it cannot
    // be written, after logging "Could not open " and the name (`problem` as above).
    static bool writeCodes(const QString& path, const QVector<int>& codes, QString* problem = nullptr,
                           int* systemError = nullptr);

    // The largest list read: a count and 65536 distinct 16-bit codes as 32-bit numbers, the
    // most our writer makes, with room to spare for lists of earlier builds.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

private:
    bool read();
    bool write(QString* problem, int* systemError);

    QString fileName;
    QSet<quint16> classes;
};
