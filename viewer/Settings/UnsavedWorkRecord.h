#pragma once
// What this viewer holds that no file keeps (marker changes, the sheet's items, WMS sources),
// recorded in the user's data folder while it runs and gone when it ends as it should: a viewer
// killed outright (SIGKILL, a power cut, a session that gave up waiting) leaves its record, and
// the next start says what was lost, naming the files. Class edits have their own mark, in
// their cache. Each running viewer holds its own record under a lock, so that one start never
// takes the record of another viewer that still runs. GUI thread only.
#include "Common/UnsavedWork.h"

#include <QString>
#include <QStringList>

class UnsavedWorkRecord {
public:
    UnsavedWorkRecord() = default;
    ~UnsavedWorkRecord();
    UnsavedWorkRecord(const UnsavedWorkRecord&) = delete;
    UnsavedWorkRecord& operator=(const UnsavedWorkRecord&) = delete;

    // Begins this viewer's record in `folder` (the user's data folder). Returns what viewers
    // that no longer run left recorded there, one sentence for each part lost, and removes
    // their records.
    QStringList begin(const QString& folder);
    // The work held now (the class edits and exports left out: they are said by their own
    // marks, or end with the viewer); written only when it differs from what is recorded.
    void hold(const UnsavedWork& work);
    // The record's lines of `work`: one for each part held, with its name.
    static QStringList linesOf(const UnsavedWork& work);
    // What a line says at the next start, in the user's words (empty for no line of ours).
    static QString sentenceOf(const QString& recorded);

private:
    QString m_record; // empty before begin() or when the folder takes no record
    int m_lockFd = -1;
    QStringList m_held;
};
