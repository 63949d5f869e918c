#include "DataServer.h"

#include <functional>

#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QString fixed(double v)
{
    return QString::number(v, 'f', 3);
}

bool rectOf(const QStringList& args, int from, SDoubleRect& rect)
{
    if (args.size() < from + 4)
        return false;
    bool ok[4] = {};
    rect.m_XMin = args[from].toDouble(&ok[0]);
    rect.m_YMin = args[from + 1].toDouble(&ok[1]);
    rect.m_XMax = args[from + 2].toDouble(&ok[2]);
    rect.m_YMax = args[from + 3].toDouble(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3];
}

// One client: the login, then its requests answered in order, each reply written with the
// server's delays.
class Session : public QObject {
public:
    Session(QTcpSocket* socket, const DataServer& server)
        : QObject(socket)
        , m_socket(socket)
        , m_server(server)
    {
        connect(socket, &QTcpSocket::readyRead, this, &Session::readLines);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    enum class State { User, Password, LoggedIn };

    void readLines()
    {
        while (m_socket->canReadLine()) {
            QByteArray line = m_socket->readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            const QString text = QString::fromLatin1(line);
            switch (m_state) {
            case State::User:
                m_user = text;
                m_state = State::Password;
                break;
            case State::Password: {
                const auto& logins = m_server.options().logins;
                if (!logins.contains(m_user) || logins.value(m_user) != text) {
                    m_socket->disconnectFromHost();
                    return;
                }
                m_state = State::LoggedIn;
                m_socket->write("Welcome " + m_user.toLatin1() + "\n");
                break;
            }
            case State::LoggedIn:
                m_replies.enqueue(m_server.reply(text));
                pump();
                break;
            }
        }
    }

    // Writes the queued replies one after another, each after the reply delay and in chunks.
    void pump()
    {
        if (m_writing || m_replies.isEmpty())
            return;
        m_writing = true;
        m_current = m_replies.dequeue();
        later(m_server.options().replyDelayMs, [this] { writeChunk(); });
    }

    void writeChunk()
    {
        const int chunk = m_server.options().chunkBytes > 0 ? m_server.options().chunkBytes : int(m_current.size());
        m_socket->write(m_current.left(chunk));
        m_socket->flush();
        m_current.remove(0, chunk);
        if (!m_current.isEmpty()) {
            later(m_server.options().chunkDelayMs, [this] { writeChunk(); });
            return;
        }
        m_writing = false;
        pump();
    }

    void later(int ms, const std::function<void()>& f)
    {
        if (ms <= 0)
            f();
        else
            QTimer::singleShot(ms, this, f);
    }

    QTcpSocket* m_socket;
    const DataServer& m_server;
    State m_state = State::User;
    QString m_user;
    QQueue<QByteArray> m_replies;
    QByteArray m_current;
    bool m_writing = false;
};

} // namespace

DataServer::DataServer(const ServerProjects& projects, SDataServerOptions options, QObject* parent)
    : QObject(parent)
    , m_projects(projects)
    , m_options(std::move(options))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            new Session(socket, *this);
    });
}

bool DataServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 DataServer::port() const
{
    return m_server->serverPort();
}

QString DataServer::url(const QString& relativePath) const
{
    return QStringLiteral("http://%1:%2/files/%3").arg(m_options.fileHost).arg(m_options.httpPort).arg(relativePath);
}

QByteArray DataServer::fileList(const QStringList& args, int projectArg) const
{
    SDoubleRect rect;
    const SServerProject* project = args.size() > projectArg ? m_projects.find(args[projectArg]) : nullptr;
    if (!project || !rectOf(args, 1, rect))
        return "NODATA\n";
    QString text;
    for (const QString& file : m_projects.filesInRect(*project, rect))
        text += url(file) + ";";
    return text.isEmpty() ? QByteArray("NODATA\n") : (text + "\n").toLatin1();
}

QByteArray DataServer::reply(const QString& line) const
{
    const QStringList args = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = args.value(0);
    const SServerProject* project = m_projects.find(args.value(1));
    QString text;
    if (command == "myprojects2" || command == "ALLPROJECTS") {
        for (const SServerProject& p : m_projects.projects())
            text += QStringLiteral("%1:%2:%3;").arg(p.id, p.name).arg(p.points);
    } else if (command == "PROJECTAREA2" || command == "PROJECTAREA") {
        // An unknown project gets an empty box part, which reads as the all-zero box.
        if (project) {
            const SDoubleBBox& b = project->box;
            text = QStringList{fixed(b.m_XMin), fixed(b.m_XMax), fixed(b.m_YMin), fixed(b.m_YMax),
                               fixed(b.m_ZMin), fixed(b.m_ZMax)}.join(':');
        }
        text += ";";
    } else if (command == "PROJECTDATA") {
        // Fields 0-10: project facts; 11-17: points of overview levels 0 to 6; 18: all points.
        project = m_projects.find(args.value(7));
        if (project) {
            const SDoubleBBox& b = project->box;
            QStringList fields{project->id, project->name, fixed(b.m_XMin), fixed(b.m_XMax), fixed(b.m_YMin),
                               fixed(b.m_YMax), fixed(b.m_ZMin), fixed(b.m_ZMax),
                               QString::number(project->cubeFiles.size()), "0", "0"};
            for (int level = 0; level < 7; ++level)
                fields << QString::number(project->points >> (2 * (7 - level)));
            fields << QString::number(project->points);
            text = fields.join(':') + ":";
        }
    } else if (command == "PROJECTLOADS") {
        if (project)
            for (const QString& load : project->loads)
                text += load + ":" + project->name + ";";
    } else if (command == "LOADAREA") {
        text = QStringLiteral("Load %1").arg(args.value(1));
    } else if (command == "PROJECTRECT") {
        SDoubleRect rect;
        if (rectOf(args, 1, rect))
            for (const SServerProject* p : m_projects.projectsInRect(rect))
                text += p->id + ":" + p->name + ";";
    } else if (command == "DATARECTPRJ2") {
        return fileList(args, 5);
    } else if (command == "DATARECTPRJOV") {
        return fileList(args, 5);
    } else {
        text = "ERROR unknown request";
    }
    return (text + "\n").toLatin1();
}
