#pragma once
// The viewer's command line: the options "-l"/"--log" (a log file) and "-e"/"--epsg" (the
// coordinate system made active once the window is shown), and every other argument, in
// order, as a file to open. Two options of our own help scripts and users: "--screenshot"
// (draw the files given, save a picture of the window and quit) and "-h"/"--help". An
// option may take its value as the next argument or joined by "="; a bare "--" ends the
// options, so that a file whose name starts with "-" opens. An option the viewer does not
// have (such as "--version") or one without its value is an error, which ends the run: the
// arguments parsed are those Qt's application object left (it takes "-platform", "-style",
// "-session"... out first). Any thread; needs no application object.
#include <QString>
#include <QStringList>

struct StartupOptions {
    // The files, in order.
    QStringList files;
    QString logFile;     // empty: the configuration's logging setting stands
    int epsg = 0;        // 0: none; only a value of exactly four digits is taken
    QString epsgRefused; // why the "-e" value was not taken; empty when it was, or none was given
    QString screenshot;  // empty: the program runs until the window closes
    bool help = false;
    // Non-empty when the command line could not be read (Qt's words, naming the argument):
    // then nothing else is set, and the program ends without starting.
    QString error;
};

// Parses the arguments of the program (the first one is the program itself).
StartupOptions parseStartupOptions(const QStringList& arguments);

// The help text: usage, the two options of the viewer, and ours marked as such.
QString startupHelpText();

// The EPSG code of an "-e" value: four decimal digits, else 0.
int startupEpsgCode(const QString& value);

// Why an "-e" value is not taken, naming it; empty for a value of four digits.
QString startupEpsgRefusal(const QString& value);
