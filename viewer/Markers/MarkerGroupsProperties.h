#pragma once
// The user's marker groups: name, line colour, line width and whether marker names are
// shown. They are the user's own, not the project's, kept in groups.dat under the user data
// directory ("Layouts/MarkerGroups/groups.dat", one "name|r;g;b;a|width|0 or 1" line each,
// CR LF), rewritten on every change so that they survive across runs. The file is
// Windows-1250 while every name fits that code page, else UTF-8 after a byte-order mark;
// names are kept exactly either way. Group names are cleaned of the characters that would
// break that line ("|", line breaks).
// A file that cannot be written keeps the groups in memory and warns, naming the file. A
// groups.dat that is a pipe or a device is neither read nor ever written; one larger than a
// groups file can be is moved aside (StartupFile), and the groups start empty.
// GUI thread only.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class INotifier;

struct MarkerGroup {
    QString name;
    QColor lineColor;
    int lineWidth = 1;
    bool labelsOn = true;
};

class MarkerGroupsProperties {
public:
    // Where new groups are announced (the project tree's group nodes); may be empty.
    using GroupAdded = std::function<void(const QString& groupName)>;

    // Creates `userHomeDir`/Layouts/MarkerGroups when missing and reads groups.dat.
    MarkerGroupsProperties(const QString& userHomeDir, INotifier& notifier);

    // Announces every group read so far, then each group added later.
    void setGroupAdded(GroupAdded announce);

    QStringList getMarkerGroupsNames() const;
    // The group of that exact name; an empty name is "Default", created when missing. An
    // unknown name gives a record with an empty name, an invalid colour, width 1 and names
    // shown.
    MarkerGroup getMarkerGroup(const QString& name);
    // The same without creating "Default": an empty name looks "Default" up.
    MarkerGroup findMarkerGroup(const QString& name) const;
    bool getMarkerGroupExists(const QString& groupName) const;
    // False, nothing changed, when the group exists (its attributes win). An empty name
    // means "Default"; the name is cleaned first.
    bool addMarkerGroup(const QString& name, const QColor& color = QColor(255, 0, 0), int size = 1,
                        bool label = true);
    bool removeMarkerGroup(const QString& name);
    void setMarkerGroupColor(const QString& groupName, const QColor& color);
    void setMarkerGroupLabelsOn(const QString& groupName, bool show);

    QString pathToFile() const { return m_pathToFile; }

    // "r;g;b;a" in decimal.
    static QString colorToString(const QColor& color);
    // The first four ";"-separated parts as red, green, blue, alpha; fewer than four parts,
    // or a part that is no whole number from 0 to 255, give an invalid colour.
    static QColor stringToColor(const QString& text);
    // A group's line width as a file holds it, from 1 to kMaxLineWidth pixels; 1 for a text
    // that is no such whole number (never 0 or a word's 0).
    static int lineWidthOf(const QString& text);
    static constexpr int kMaxLineWidth = 1000;
    // The name with "|" and line breaks replaced by "_"; `changed` tells whether any was.
    static QString cleanName(const QString& name, bool* changed = nullptr);
    // The text with each line break (CR, LF) replaced by "_", so that it stays on its line
    // of a file; groups.dat and the marker text files write names so.
    static QString oneLine(const QString& text);
    // The byte-order mark that begins a file of ours whose names are UTF-8 rather than
    // Windows-1250 (groups.dat, marker text files).
    static QByteArray utf8Mark();

private:
    void loadGroupsFromFile();
    bool overwriteGroupsInFile();

    QList<MarkerGroup> markerGroups;
    QString m_pathToFile;
    INotifier& m_notifier;
    GroupAdded m_groupAdded;
};
