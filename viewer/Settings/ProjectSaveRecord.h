#pragma once
// A record, in the user's data folder, of a project save under way: written (synced) before the
// save begins and removed once it ended, however it ended. A viewer killed during the save
// leaves the record, and the next start clears what that save left beside the project (its
// temporary copy, its scratch folder, its lock file) by the one writer's rule
// (SafeFileWriter::removeLeftovers: exact names of ours, no live writer's), never anything else
// there. GUI thread only.
#include <QString>

class ProjectSaveRecord {
public:
    // Records the save of `project` in `folder` (the user's data folder); a record that cannot
    // be written leaves the save as it was, only not cleared after a kill.
    ProjectSaveRecord(const QString& folder, const QString& project);
    ~ProjectSaveRecord();
    ProjectSaveRecord(const ProjectSaveRecord&) = delete;
    ProjectSaveRecord& operator=(const ProjectSaveRecord&) = delete;

    // At start-up: for each record a killed save left in `folder`, what that save left beside
    // its project goes, then the record. Returns the projects whose saves were found killed.
    static QStringList clearKilledSaves(const QString& folder);

private:
    QString m_record;
};
