#pragma once
// Starts the stand-in data server (the VexalDataServer program built beside the tests) on
// free loopback ports with generated surveys in a directory of the test's, and stops it
// with the object. Header only; the test target depends on VexalDataServer.
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

struct SStandInOptions {
    int projects = 2;
    qint64 points = 4000;
    int grid = 2;
    QStringList logins{QStringLiteral("demo:secret")};
    QStringList extra;   // more options, e.g. "--reply-delay", "200"
};

class StandInDataServer {
public:
    explicit StandInDataServer(const QString& dataDir, const SStandInOptions& options = SStandInOptions())
    {
        QStringList args{"--data", dataDir, "--projects", QString::number(options.projects), "--points",
                         QString::number(options.points), "--grid", QString::number(options.grid)};
        for (const QString& login : options.logins)
            args << "--login" << login;
        args << options.extra;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QCoreApplication::applicationDirPath() + "/VexalDataServer", args);
        if (!m_process.waitForStarted(30000)) {
            m_error = m_process.errorString();
            return;
        }
        static const QRegularExpression ports("tcp=(\\d+) http=(\\d+)");
        QByteArray out;
        while (m_process.waitForReadyRead(60000)) {
            out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = ports.match(QString::fromLatin1(out));
            if (m.hasMatch()) {
                port = quint16(m.captured(1).toUInt());
                httpPort = quint16(m.captured(2).toUInt());
                return;
            }
        }
        m_error = "no ports printed: " + QString::fromLocal8Bit(out + m_process.readAllStandardError());
    }
    ~StandInDataServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    StandInDataServer(const StandInDataServer&) = delete;
    StandInDataServer& operator=(const StandInDataServer&) = delete;

    bool started() const { return port != 0; }
    QString error() const { return m_error; }
    QString fileUrl(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(httpPort).arg(path);
    }

    quint16 port = 0;
    quint16 httpPort = 0;

private:
    QProcess m_process;
    QString m_error;
};
