#pragma once
// The mission's text files (mission file, calibrations, image list) line by line, in the
// system's 8-bit encoding, holding one line at a time and never more than kMaxLineBytes of
// it. A file without line ends (damaged, or not a TerraPhoto file at all) stops the read at
// its first overlong line, with the file and line named, instead of filling memory with one
// endless line. The cancel flag, when given, is looked at before every line, so a load that
// is asked to stop ends within one line. One thread at a time.
#include <QString>

#include <atomic>
#include <vector>

class QIODevice;

class MissionText {
public:
    // Far beyond any line of a TerraPhoto file (a name, a path or a few numbers).
    static constexpr qint64 kMaxLineBytes = 64 * 1024;

    // `device` is open for reading and outlives the reader; `fileName` names it in messages.
    MissionText(QIODevice& device, QString fileName, const std::atomic<bool>* cancel = nullptr);

    // The next line without its "\n" or "\r\n"; empty at the end of the file and after a stop.
    QString next();
    // True at the end of the file and after a stop.
    bool atEnd() const;
    // The read ended early: an overlong line, a read error, or the cancel flag.
    bool stopped() const { return m_stopped; }
    bool cancelled() const { return m_cancelled; }
    // Why it stopped ("<file>, line <n>: ..."); empty when it did not, or was cancelled.
    QString error() const { return m_error; }
    const std::atomic<bool>* cancelFlag() const { return m_cancel; }
    // Stops the read at the line last read, for what its reader cannot take there (a count
    // that is no whole number): error() then names the file, the line and `why`.
    void stop(const QString& why);

private:
    QIODevice& m_device;
    QString m_fileName;
    const std::atomic<bool>* m_cancel;
    qint64 m_line = 0;
    bool m_stopped = false;
    bool m_cancelled = false;
    QString m_error;
    std::vector<char> m_buffer; // one line, its end and readLine's terminating zero
};
