#pragma once
// The records that cross between the viewer and a point-provider plug-in. Requests go from
// the viewer to the plug-in, responses back; each crosses by pointer. The side that emits a
// record allocates it with new, fills it completely and emits it once; the receiving side
// owns it from then on and deletes it when its handler is done (the virtual destructors
// let it delete through the base). Both sides are built from this one header, with one
// compiler run-time and one set of Qt libraries, so that memory and implicitly shared Qt
// values allocated on one side can be released on the other. Plain data: any thread may
// hold a record it owns.
#include "fileio/ClassCode.h"
#include "Common/GeometryStructs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// ---- requests (viewer to plug-in) ----

enum GenericRequestType : qint32 {
    SetDownloadAreaDefinition = 1,
    SetVexalServerCacheDirectory = 2,
    AbortDownloads = 3,
};

// The base request; an AbortDownloads request is this record alone.
struct sGenericCustomMessageIn {
    explicit sGenericCustomMessageIn(qint32 type = 0) : RequestType(type) {}
    virtual ~sGenericCustomMessageIn() = default;
    qint32 RequestType = 0;
};

// Download the data of an area of a project on an open connection.
struct sSetDownloadAreaDefinition_In : sGenericCustomMessageIn {
    sSetDownloadAreaDefinition_In() : sGenericCustomMessageIn(SetDownloadAreaDefinition) {}
    QString cloudPMName;          // the download's name in the viewer's project
    SDoubleRect a_DownloadArea;   // world coordinates
    QString projectID;            // the server's project id
    QString connectionID;         // the id the plug-in issued for the connection
    qint32 overviewNr = 0;
};

// The directory into which server files are downloaded, ending in "/".
struct sSetVexalServerCacheDirectory_In : sGenericCustomMessageIn {
    sSetVexalServerCacheDirectory_In() : sGenericCustomMessageIn(SetVexalServerCacheDirectory) {}
    QString cacheDirectory;
};

// ---- responses (plug-in to viewer) ----

enum GenericResponseType : qint32 {
    PublishInitialAreaDefinitionRequest = 0,
    PublishInitialAreaBoundBox = 1,
    PublishMatchViewToProject = 2,
    PublishDLLUIExitStatus = 3,
    PublishProjectConnectionDetails = 4,
    PublishFileDownoloadBegin = 5,
    PublishDownloadProgress = 6,
    PublishFileDownloadEnd = 7,
    PublishLoadRanges = 8,
    PublishFailure = 9,
    PublishConnectionLost = 10,
};

// The base response; ConnectionId is filled by types 4 and 8 only.
struct sGenericCustomMessageOut {
    explicit sGenericCustomMessageOut(qint32 type = PublishInitialAreaDefinitionRequest) : ResponseType(type) {}
    virtual ~sGenericCustomMessageOut() = default;
    qint32 ResponseType = 0;
    QString ConnectionId;
};

struct sPublishInitialAreaBoundBoxDefinitionMessage_Out : sGenericCustomMessageOut {
    sPublishInitialAreaBoundBoxDefinitionMessage_Out() : sGenericCustomMessageOut(PublishInitialAreaBoundBox) {}
    SDoubleBBox BBox;
};

struct sPublishMatchViewToProjecMessage_Out : sGenericCustomMessageOut {
    sPublishMatchViewToProjecMessage_Out() : sGenericCustomMessageOut(PublishMatchViewToProject) {}
    qint32 ViewId = 0;
    SDoubleBBox BBox;
};

// status 1: the user accepted a connection in the plug-in's dialog.
struct sPublishDLLUIExitStatus_Out : sGenericCustomMessageOut {
    sPublishDLLUIExitStatus_Out() : sGenericCustomMessageOut(PublishDLLUIExitStatus) {}
    qint32 status = 0;
};

// A connection the viewer should record. The password travels in memory only.
// ProjectBBox: XMin#XMax#YMin#YMax#ZMin#ZMax, fixed-point with three decimals.
struct sPublishProjectConnectionDetails_Out : sGenericCustomMessageOut {
    sPublishProjectConnectionDetails_Out() : sGenericCustomMessageOut(PublishProjectConnectionDetails) {}
    QString HostName;
    QString Port;
    QString Username;
    QString Password;
    QString ProjectId;
    QString ConnectionName;
    QString ProjectBBox;
    qint32 OVIndex = 0;
};

struct sPublishFileDownoloadBegin_Out : sGenericCustomMessageOut {
    sPublishFileDownoloadBegin_Out() : sGenericCustomMessageOut(PublishFileDownoloadBegin) {}
    QString FileName;
};

struct sPublishDownloadProgress_Out : sGenericCustomMessageOut {
    sPublishDownloadProgress_Out() : sGenericCustomMessageOut(PublishDownloadProgress) {}
    QString FileName;
    qint32 Progress = 0;   // percent
};

// The end of a download: the files it stored (empty when the server had no data). The
// name "aborting" ends the viewer's downloading state after an abort.
struct sPublishFileDownloadEnd_Out : sGenericCustomMessageOut {
    sPublishFileDownloadEnd_Out() : sGenericCustomMessageOut(PublishFileDownloadEnd) {}
    QString FileName;
    QStringList contentFiles;
};

struct sPublishProjectRanges_Out : sGenericCustomMessageOut {
    sPublishProjectRanges_Out() : sGenericCustomMessageOut(PublishLoadRanges) {}
    QStringList loadRanges;
};

// What failed, for the user. With a FileName it belongs to that download and comes before
// the download's end (type 7): Messages name each file that was not stored and why, or why
// the download's file list could not be had. Without one it stands alone (a connection
// stored in a project that could not be opened, and why).
struct sPublishFailure_Out : sGenericCustomMessageOut {
    sPublishFailure_Out() : sGenericCustomMessageOut(PublishFailure) {}
    QString FileName;
    QStringList Messages;
};

// A connection that was open is closed (the server went away, or stopped answering):
// ConnectionId names it, Reason says why in full. A later request on it would fail.
struct sPublishConnectionLost_Out : sGenericCustomMessageOut {
    sPublishConnectionLost_Out() : sGenericCustomMessageOut(PublishConnectionLost) {}
    QString Reason;
};

// ---- points responses ----

// One point record of a server point file, in the file's 104-byte layout (little-endian).
struct sPointsProviderPointStructure_Tarsel {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    quint16 R = 0;
    quint16 G = 0;
    quint16 B = 0;
    quint16 I = 0;          // intensity
    ClassCode Clas = 0;     // class
    quint8 extra[6] = {};   // carried unchanged
    double value = 0.0;     // carried unchanged
    quint8 unread1[20] = {};
    quint8 flagA = 0;       // carried unchanged
    quint8 flagB = 0;       // carried unchanged
    quint8 unread2[34] = {};
};
static_assert(sizeof(sPointsProviderPointStructure_Tarsel) == 104, "server point records are 104 bytes");

enum GenericPointsDataType : qint32 { TarselPoint = 0 };

struct cPointProvider_GenericReponse {
    virtual ~cPointProvider_GenericReponse() = default;
    qint32 dataType = TarselPoint;
    QString dataSourceName;   // the download list the points come from
    bool isEndOfFile = false; // the last portion of one list
    bool isEndOfData = false; // the last portion of the last announced list
};

struct cPointProvider_TarselResponse : cPointProvider_GenericReponse {
    QList<sPointsProviderPointStructure_Tarsel> data;
};
