#pragma once
// This viewer's record, in the user's data folder, of what a kill would leave undone: the work
// it holds that no file keeps (marker changes, the sheet's items, WMS sources) and the files it
// is saving now. It is there while the viewer runs and gone when it ends as it should; a viewer
// killed outright (SIGKILL, a power cut, a session that gave up waiting) leaves it, and the
// next start says what was lost, naming the files, and clears what its saves left beside
// their files by the writer's rule (SafeFileWriter::removeLeftovers: exact names of ours, no
// live writer's). Class edits have their own mark, in their cache. Each running viewer holds
// its record under a lock, so that one start never takes the record of a viewer that still
// runs. GUI thread only.
#include "Common/UnsavedWork.h"

#include <QString>
#include <QStringList>

class UnsavedWorkRecord {
public:
    UnsavedWorkRecord() = default;
    ~UnsavedWorkRecord();
    UnsavedWorkRecord(const UnsavedWorkRecord&) = delete;
    UnsavedWorkRecord& operator=(const UnsavedWorkRecord&) = delete;

    // The one record of this process.
    static UnsavedWorkRecord& ofThisViewer();

    // Begins the record in `folder` (the user's data folder), once: the records viewers that
    // no longer run left there are taken (what they lost kept for lost(), their saves'
    // leftovers cleared) and removed. Returns the files whose killed saves were cleared.
    QStringList begin(const QString& folder);
    bool begun() const { return !m_record.isEmpty(); }
    // What the viewers before this one lost, one sentence for each part; emptied by the call.
    QStringList takeLost();
    // The work held now (the class edits and exports left out: they are said by their own
    // marks, or end with the viewer); written only when the record changes.
    void hold(const UnsavedWork& work);

    // A save of `file` under way for the object's lifetime (a project, the settings file).
    class Saving {
    public:
        explicit Saving(const QString& file);
        ~Saving();
        Saving(const Saving&) = delete;
        Saving& operator=(const Saving&) = delete;

    private:
        QString m_line;
    };

    // The record's lines of `work`: one for each part held, with its name.
    static QStringList linesOf(const UnsavedWork& work);
    // What a line says at the next start, in the user's words (empty for a save or no line
    // of ours).
    static QString sentenceOf(const QString& recorded);

private:
    void write();

    QString m_record; // empty before begin() or when the folder takes no record
    int m_lockFd = -1;
    QStringList m_work;    // lines of the work held
    QStringList m_saving;  // lines of the saves under way
    QStringList m_written; // what the record holds
    QStringList m_lost;
};
