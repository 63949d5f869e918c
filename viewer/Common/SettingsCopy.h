#pragma once
// A settings file for reading (a project, viewer.cfg, VexalViewer.ini, Qt's own ".conf"
// files): its bytes are read once, the one way (StartupFile::read: opened without waiting, a
// regular file only, within a bound), and Qt's INI reader is given those same bytes from a
// copy in a private folder of the program (in the temporary folder, or, when that cannot take
// it, in another of the program's places, said once). Qt never opens the outside path
// itself, so a path swapped for a pipe, a device or a link after it was read can neither
// make the window wait nor be followed. A file built into the program (":/...") is read by Qt as it is. What is
// set on the settings changes only the copy: files are written through FileReplace. Any
// thread; one object per thread.
#include "Common/FileReplace.h"
#include "Common/StartupFile.h"

#include <QSettings>
#include <QString>

#include <memory>

class SettingsCopy {
public:
    // Reads `path` (a regular file of at most `maxBytes` bytes).
    explicit SettingsCopy(const QString& path, qint64 maxBytes = FileReplace::kMaxSettingsBytes);
    // The bytes of a file already read the one way.
    explicit SettingsCopy(StartupFile::Content content);
    ~SettingsCopy();
    SettingsCopy(const SettingsCopy&) = delete;
    SettingsCopy& operator=(const SettingsCopy&) = delete;

    // What the read found (for a file built into the program: Read, without the bytes).
    const StartupFile::Content& content() const { return m_content; }
    // The settings the bytes hold; empty when the file was not read.
    QSettings& settings() { return *m_settings; }
    // NoError when the bytes were read and parsed, FormatError when Qt's reader refused
    // them, AccessError when the file was not read or no private copy could be made.
    QSettings::Status status() const;
    // Why no private copy could be made of bytes that were read ("the scratch folder ...
    // cannot be written (...)"); empty when one was, or nothing was read.
    const QString& scratchProblem() const { return m_scratchProblem; }
    // Said once in the process when the temporary folder could not take a copy and another
    // of the program's folders did; empty otherwise. Any thread.
    static QString scratchNotice();

    // Where the copy is (for another QSettings of the same bytes, which Qt then answers from
    // what it parsed here while this object lives); empty when there is none.
    const QString& copyPath() const { return m_copy; }

private:
    void copyAndOpen();
    void open(const QString& qtPath);

    StartupFile::Content m_content;
    QString m_copy;
    bool m_copied = false;
    QString m_scratchProblem;
    std::unique_ptr<QSettings> m_settings;
};
