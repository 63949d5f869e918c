/*
 * Reads the command line into a StartupOptions without acting on it: nothing is printed, opened or
 * ended here. Parser holds Qt's parser together with the options it knows; parseStartupOptions and
 * startupHelpText each build a fresh one, so the help lists the same options that are accepted. An
 * EPSG value goes through startupEpsgCode, and startupEpsgRefusal words the reason when that gives
 * 0.
 */
#include "Main/StartupOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// The options are members because they are also the keys by which values are read back after
// parse(); a new one must be added to the addOptions call as well.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption log{{"l", "log"}, QStringLiteral("Log to file"), QStringLiteral("file")};
    QCommandLineOption epsg{{"e", "epsg"},
                            QStringLiteral("EPSG code of four digits, made active once the window is shown; "
                                           "another value is not taken (said on standard error and in the "
                                           "status line): choose such a system in Tools > Select coordinate "
                                           "system."),
                            QStringLiteral("code")};
    QCommandLineOption screenshot{
        QStringList{"screenshot"},
        QStringLiteral("(ours) Draw the files given, save a picture of the window to <file> and quit."),
        QStringLiteral("file")};
    QCommandLineOption help{{"h", "help"}, QStringLiteral("(ours) Show this help and quit.")};

    Parser()
    {
        parser.setApplicationDescription(QStringLiteral("Vexal Viewer: airborne and mobile LiDAR point clouds."));
        parser.addOptions({log, epsg, screenshot, help});
        parser.addPositionalArgument(QStringLiteral("files"),
                                     QStringLiteral("Point clouds, raster images, missions, KML or SHP "
                                                    "markers, or a .qvp project, opened in order."),
                                     QStringLiteral("[files...]"));
    }

    // A bare "--" ends the options: what follows is a file, even a name starting with "-".
    bool parse(const QStringList& arguments) { return parser.parse(arguments); }
};

} // namespace

// 0 stands for no usable code. "4326" gives 4326, "32633" fails on its length, "43a6" on its third
// character, and "0000" passes both checks yet still comes out as 0. Only ASCII digits pass, so
// toInt cannot fail.
int startupEpsgCode(const QString& value)
{
    if (value.size() != 4)
        return 0;
    for (const QChar c : value)
        if (c < u'0' || c > u'9')
            return 0;
    return value.toInt();
}

QString startupEpsgRefusal(const QString& value)
{
    // Asking startupEpsgCode itself keeps the two in step: an accepted code never comes with a
    // refusal.
    if (startupEpsgCode(value) != 0)
        return {};
    // Short, and the code first: the status line shows the two ends of a long text.
    const QString why = value == QLatin1String("0000") ? QStringLiteral("no coordinate system has the code 0")
                                                       : QStringLiteral("the option takes four-digit EPSG codes only");
    return QStringLiteral("-e %1 not taken: %2").arg(value, why);
}

StartupOptions parseStartupOptions(const QStringList& arguments)
{
    StartupOptions options;
    Parser p;
    if (!p.parse(arguments)) {
        // After an error the other fields keep their defaults, help included.
        options.error = p.parser.errorText();
        return options;
    }
    options.files = p.parser.positionalArguments();
    options.logFile = p.parser.value(p.log);
    options.epsg = startupEpsgCode(p.parser.value(p.epsg));
    // Without -e the value is empty and would be refused too, so only an option really given may
    // produce a text.
    if (p.parser.isSet(p.epsg))
        options.epsgRefused = startupEpsgRefusal(p.parser.value(p.epsg));
    options.screenshot = p.parser.value(p.screenshot);
    options.help = p.parser.isSet(p.help);
    return options;
}

QString startupHelpText()
{
    // Asked before the application object exists, Qt cannot name the program.
    Parser p;
    QString text = p.parser.helpText();
    text.replace(QLatin1String("<executable_name>"), QLatin1String("VexalViewer"));
    return text;
}
