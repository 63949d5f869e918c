#pragma once
// A part of the project that the project file holds as the part writes itself (the cross
// sections and clipping boxes, the user's cameras): it holds work no file keeps while what it
// would write now differs from what it wrote, or read, when the project file last held it. No
// change is counted path by path, so that no way of changing the part is left out. GUI thread
// only.
#include "Settings/ProjectModel.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QSettings;

class ProjectPartWork : public IUnsavedWorkSource {
public:
    // `words`: the part in the user's words ("Cross sections and clipping boxes"); `write`
    // writes what the project file holds of it. The part is as the program starts it: an empty
    // project holds it so.
    ProjectPartWork(QString words, std::function<void(QSettings&)> write);

    void addUnsavedWork(UnsavedWork& work) const override;
    void workKept() override;
    void projectCleared() override;

private:
    QByteArray written() const;

    QString m_words;
    std::function<void(QSettings&)> m_write;
    QByteArray m_empty;
    QByteArray m_kept;
};
