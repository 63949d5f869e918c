// VexalDataServer: the stand-in of the remote data server, for tests and demonstrations. It
// generates its surveys into the data directory, listens on loopback for the line protocol
// and for HTTP, prints "VexalDataServer tcp=<port> http=<port>" once it listens, and runs
// until it is killed.
#include "fileio/InterruptCleanup.h"
#include "DataServer.h"
#include "HttpFileServer.h"
#include "ServerProjects.h"
#include "fileio/NumberText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    // Before any thread: temporaries go on Ctrl+C, and a file-size limit fails a write
    // (named in its error) instead of ending the program.
    InterruptCleanup::install();
    QCoreApplication app(argc, argv);
    NumberText::holdCLocale(); // Qt set the user's locale just now (NumberText.h says why)
    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in of the remote data server (line protocol and HTTP files)");
    parser.addHelpOption();
    const QCommandLineOption data("data", "Directory the surveys are generated into.", "dir");
    const QCommandLineOption port("port", "Line-protocol port (0: a free one).", "port", "0");
    const QCommandLineOption httpPort("http-port", "HTTP port (0: a free one).", "port", "0");
    const QCommandLineOption projects("projects", "Number of projects.", "n", "2");
    const QCommandLineOption points("points", "Points per project.", "n", "20000");
    const QCommandLineOption grid("grid", "Cubes per side of a project.", "n", "2");
    const QCommandLineOption login("login", "A user and password that may log in (repeatable).", "user:password");
    const QCommandLineOption replyDelay("reply-delay", "Milliseconds before each reply.", "ms", "0");
    const QCommandLineOption chunkBytes("chunk-bytes", "Write replies in chunks of this size.", "bytes", "0");
    const QCommandLineOption chunkDelay("chunk-delay", "Milliseconds between chunks.", "ms", "0");
    const QCommandLineOption fileHost("file-host", "Host named in the file URLs.", "host", "127.0.0.1");
    parser.addOptions({data, port, httpPort, projects, points, grid, login, replyDelay, chunkBytes, chunkDelay, fileHost});
    parser.process(app);
    if (!parser.isSet(data)) {
        std::fprintf(stderr, "VexalDataServer: --data is required\n");
        return 1;
    }

    SDataServerOptions options;
    for (const QString& l : parser.values(login))
        options.logins.insert(l.section(':', 0, 0), l.section(':', 1));
    options.replyDelayMs = parser.value(replyDelay).toInt();
    options.chunkBytes = parser.value(chunkBytes).toInt();
    options.chunkDelayMs = parser.value(chunkDelay).toInt();
    options.fileHost = parser.value(fileHost);

    ServerProjects surveys;
    try {
        QDir().mkpath(parser.value(data));
        surveys = ServerProjects::generate(parser.value(data), parser.value(projects).toInt(),
                                           parser.value(points).toLongLong(), parser.value(grid).toInt());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VexalDataServer: cannot write the surveys: %s\n", e.what());
        return 2;
    }
    HttpFileServer http(surveys.dataDir());
    if (!http.listen(quint16(parser.value(httpPort).toUInt()))) {
        std::fprintf(stderr, "VexalDataServer: cannot listen for HTTP\n");
        return 3;
    }
    options.httpPort = http.port();
    DataServer server(surveys, options);
    if (!server.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "VexalDataServer: cannot listen for the line protocol\n");
        return 3;
    }
    std::printf("VexalDataServer tcp=%u http=%u\n", unsigned(server.port()), unsigned(http.port()));
    std::fflush(stdout);
    return app.exec();
}
