#pragma once
// The plug-in's own records: one server connection and one query for the data-server
// client. Plain values, copied across the client's thread. Any thread.
#include "Common/GeometryStructs.h"

#include <QMetaType>
#include <QString>

// One connection. Two records are the same server login when Host, Port, User and
// Password are equal.
struct sConnectionDetails {
    QString Host;            // as the user typed it
    QString Address;         // the first address the host lookup found
    QString Port;
    QString User;
    QString Password;        // in memory only
    QString ConnectionName;  // made unique by the connection manager
    QString ConnectionId;    // MD5 of Host, Port, User and ConnectionName (Latin-1), hex

    bool sameLogin(const sConnectionDetails& o) const
    {
        return Host == o.Host && Port == o.Port && User == o.User && Password == o.Password;
    }
};

enum TarselQueryType : qint32 {
    QueryLogin = 0,
    QueryProjectList = 1,
    QueryOverviews = 2,
    QueryOverviewFiles = 3,
    QueryProjectBox = 4,
    QueryLoads = 7,
};

// Who sent a query: the connection manager waits for the client's answer to each of its
// queries before it sends the next; the provider's own box queries are answered by request.
enum class QueryOrigin : qint32 { ConnectionManager, Provider };

struct sTarselQueryStructure {
    QString ConnectionId;
    qint32 QueryType = QueryProjectList;
    QString Parameter;       // project id (types 2, 3, 4, 7); the server's address (login)
    QString Host;            // login only: the host as the user typed it
    QString Port;            // login only
    QString User;            // login only
    QString Password;        // login only
    QueryOrigin Origin = QueryOrigin::ConnectionManager;
    quint64 RequestId = 0;   // binds a provider's answer to its request
};

