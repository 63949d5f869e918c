#pragma once
// Everything that keeps its state in the configuration or project file implements this.
// The caller positions the settings (group, array entry); the implementer writes and
// reads its own keys there. GUI thread only, like the settings file it works on.
class QSettings;

class ProjectEntity {
public:
    virtual void writeToSettings(QSettings& qs) = 0;
    virtual void readFromSettings(QSettings& qs) = 0;
    virtual ~ProjectEntity() = default;

protected:
    ProjectEntity() = default;
    ProjectEntity(const ProjectEntity&) = default;
    ProjectEntity& operator=(const ProjectEntity&) = default;
};
