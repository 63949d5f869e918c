#pragma once
// Text and file-name routines of the viewer: numbers with digit groups for the user (a number
// the user types is read by Common/TypedNumber.h), file name and extension changes, and
// recursive counting, copying and removal of files.
// Every operation is static, so callers may use an instance or the class name alike.
// The file operations run on the GUI thread: they report progress on the status line
// through the notifier, which the services object installs.
#include "Common/BaseClass.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class INotifier;

class StringUtils : public QObject {
    Q_OBJECT
public:
    explicit StringUtils(QObject* parent = nullptr);

    // Numbers for the user: "1 234 567", "1 234 567.89"; the second is the one form in which
    // every field of the window shows its number. Any thread.
    static QString IntToMilions(qint64 number);
    static QString DoubleToMilions(double numberD, int prec = 2);
    // The value written with prec decimals and read back.
    static double RoundDouble(double val, int prec);
    // The fields [first, first + count) of a machine text of ours (a server's reply, a cache
    // file's name, a layout line), each a finite number in C form, blanks around it allowed;
    // none when any field is missing or no such number (a word, "1,5", "inf"), never 0 for
    // it. Any thread.
    static std::optional<QVector<double>> machineNumbers(const QStringList& fields, int first, int count);

    // File names. Any thread.
    static QString ChangeExtension(const QString& fName, const QString& newExt);
    static QString ChangeDirInFilePath(const QString& filePath, const QString& destDir);
    static QString SweepSignatureExtension(const QString& fName);
    static QString FitExtension(const QString& fName, const QStringList& extList);

    // Files and directories. Links to directories are never descended: CountFiles counts
    // such a link as one directory without content, RemoveDir removes the link itself
    // (dirName too, when it is a link). CopyFiles copies what a link to a file holds.
    static int CountFiles(const QString& path, const QStringList& nameFilters,
                          bool countDirs = false);
    static bool RemoveDir(const QString& dirName, bool doMessage, const QStringList& nameFilters);
    static bool RemoveDir(const QString& dirName, bool doMessage);
    static int CopyFiles(const QString& srcDir, const QString& destDir,
                         const QStringList& extensions);

    // Where "Removing …" and "Copying … to …" go (at level mlInfo): the status line. The
    // services object installs it and removes it (null) when it goes; a file operation
    // that reports while none is installed throws std::logic_error. GUI thread only.
    static void setNotifier(INotifier* notifier);

private:
    static void reportStatus(const QString& text);
};
