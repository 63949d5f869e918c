#pragma once
// Picks the reader of a point file by its suffix, in any case (SURVEY.LAS is LAS): "asc",
// "ascii", "xyz", "txt" (text), "pts" (PTS), "las", "laz" (LAS). One thread.
#include <QObject>
#include <QString>

class cloudReader;

class readFactory : public QObject {
    Q_OBJECT
public:
    explicit readFactory(QObject* parent = nullptr);

    // A new reader (child of this factory, deleted by the caller), or null when the file
    // does not exist or no reader knows its suffix.
    cloudReader* getReader(const QString& fileName);
};
