#pragma once
// The generator's survey written into a test's temporary folder, for the window and program
// tests: the options of a survey of so many points (their extent is
// SampleSurveyGenerator(options).extent()) and the file written with them.
#include "SampleSurvey/SampleSurveyGenerator.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline SampleSurveyOptions generatedSurveyOptions(int pointCount)
{
    SampleSurveyOptions options;
    options.pointCount = pointCount;
    return options;
}

// Writes a text cloud as the user's text surveys come: its lines, and beside it the ".fmt" file
// saying what each column holds; whether both were written whole.
inline bool writeTextCloud(const QString& path, const QByteArray& lines, const QByteArray& layout = "XYZC\n")
{
    QFile text(path);
    QFile columns(path + ".fmt");
    return text.open(QIODevice::WriteOnly) && text.write(lines) == lines.size() && columns.open(QIODevice::WriteOnly)
           && columns.write(layout) == layout.size();
}

// Writes the survey as `name` in the folder and gives its path.
inline QString writeGeneratedSurvey(const QTemporaryDir& dir, const SampleSurveyOptions& options,
                                    const QString& name = QStringLiteral("survey.las"))
{
    const QString path = dir.filePath(name);
    writeSampleSurvey(QFile::encodeName(path).toStdString(), options);
    return path;
}
