#include "Server/VexalServerConnectionInfo.h"

#include "Settings/ServerSecretKey.h"

#include <QSettings>
#include <QStringList>

namespace {

const char* const kBoxKeys[6] = {"XMin", "YMin", "ZMin", "XMax", "YMax", "ZMax"};

double* boxField(SDoubleBBox& box, int k)
{
    double* fields[6] = {&box.m_XMin, &box.m_YMin, &box.m_ZMin, &box.m_XMax, &box.m_YMax, &box.m_ZMax};
    return fields[k];
}

void writeBox(QSettings& qs, const QString& prefix, const SDoubleBBox& box)
{
    SDoubleBBox copy = box;
    for (int k = 0; k < 6; ++k)
        qs.setValue(prefix + kBoxKeys[k], *boxField(copy, k));
}

SDoubleBBox readBox(QSettings& qs, const QString& prefix)
{
    SDoubleBBox box;
    for (int k = 0; k < 6; ++k)
        *boxField(box, k) = qs.value(prefix + kBoxKeys[k], 0.0).toDouble();
    return box;
}

// A field of the parameter string: "\\" and ";" are escaped, so that a password holding
// either cannot shift the fields behind it.
QString escapeField(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char(';'), QLatin1String("\\;"));
    return text;
}

// Splits at the unescaped ";" and undoes the escapes; empty parts are kept. A string of an
// older version holds no backslash and splits as before.
QStringList splitFields(const QString& params)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QChar c = params.at(i);
        if (c == QLatin1Char('\\') && i + 1 < params.size()) {
            current += params.at(++i);
        } else if (c == QLatin1Char(';')) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    return parts;
}

} // namespace

VexalServerConnectionInfo::VexalServerConnectionInfo()
{
    clear();
}

VexalServerConnectionInfo::VexalServerConnectionInfo(const QString& connectionId, const QString& name,
                                                     const QString& params)
{
    clear();
    m_ConnectionId = connectionId;
    m_name = name;
    const QStringList parts = splitFields(params);
    if (parts.size() < 4)
        return;
    SetConnectionParams(connectionId, parts[0], parts[1], parts[2], parts[3], parts.value(4),
                        parts.value(6), parts.value(5).toInt());
}

void VexalServerConnectionInfo::clear()
{
    m_ConnectionId.clear();
    m_TarselHost.clear();
    m_TarselPort.clear();
    m_TarselUser.clear();
    m_TarselPasswd.clear();
    m_CurrentProject.clear();
    SDoubleBBox_init(m_bBox);
    m_LoadBoxes.clear();
    m_ovNr.clear();
    m_name.clear();
    m_visible = false;
}

void VexalServerConnectionInfo::SetConnectionParams(const QString& connectionId, const QString& host,
                                                    const QString& port, const QString& user,
                                                    const QString& password, const QString& project,
                                                    const QString& bbox, int ovNr)
{
    m_ConnectionId = connectionId;
    m_TarselHost = host;
    m_TarselPort = port;
    m_TarselUser = user;
    m_TarselPasswd = password;
    m_CurrentProject = project;
    SDoubleBBox_fromString(m_bBox, bbox);
    m_ovNr = QString::number(ovNr);
}

QString VexalServerConnectionInfo::Entry()
{
    if (m_name.isEmpty())
        m_name = tr("Unnamed");
    return m_name;
}

QString VexalServerConnectionInfo::GetConnectionParams() const
{
    const QString box = QStringLiteral("%1#%2#%3#%4#%5#%6")
                            .arg(m_bBox.m_XMin, 0, 'g', 17)
                            .arg(m_bBox.m_XMax, 0, 'g', 17)
                            .arg(m_bBox.m_YMin, 0, 'g', 17)
                            .arg(m_bBox.m_YMax, 0, 'g', 17)
                            .arg(m_bBox.m_ZMin, 0, 'g', 17)
                            .arg(m_bBox.m_ZMax, 0, 'g', 17);
    return QStringLiteral("%1;%2;%3;%4;%5;%6;%7")
        .arg(escapeField(m_TarselHost), escapeField(m_TarselPort), escapeField(m_TarselUser),
             escapeField(m_TarselPasswd), escapeField(m_CurrentProject), escapeField(m_ovNr), box);
}

bool VexalServerConnectionInfo::GetBBox(SDoubleBBox* box) const
{
    *box = m_bBox;
    return true;
}

bool VexalServerConnectionInfo::GetBBoxVector(QVector<SDoubleBBox>& boxes) const
{
    boxes = m_LoadBoxes.isEmpty() ? QVector<SDoubleBBox>{m_bBox} : m_LoadBoxes;
    return true;
}

void VexalServerConnectionInfo::copyFrom(const VexalServerConnectionInfo& other)
{
    const bool visible = m_visible;
    m_ConnectionId = other.m_ConnectionId;
    m_TarselHost = other.m_TarselHost;
    m_TarselPort = other.m_TarselPort;
    m_TarselUser = other.m_TarselUser;
    m_TarselPasswd = other.m_TarselPasswd;
    m_CurrentProject = other.m_CurrentProject;
    m_bBox = other.m_bBox;
    m_LoadBoxes = other.m_LoadBoxes;
    m_ovNr = other.m_ovNr;
    m_name = other.m_name;
    m_lostReason = other.m_lostReason;
    m_visible = visible;
}

QString VexalServerConnectionInfo::refusal() const
{
    // Its requests would each fail on the closed connection: the user connects it first.
    if (m_lostReason.isEmpty())
        return QString();
    return tr("The server connection %1 is lost (%2): choose \"Connect again\" in its menu first")
        .arg(m_name, m_lostReason);
}

QString VexalServerConnectionInfo::secretKey() const
{
    return serverSecretKey(m_TarselHost, m_TarselPort, m_TarselUser);
}

void VexalServerConnectionInfo::Read(QSettings& qs)
{
    clear();
    m_name = qs.value("Name").toString();
    m_ConnectionId = qs.value("ConnId").toString();
    m_TarselHost = qs.value("Host").toString();
    m_TarselPort = qs.value("Port").toString();
    m_TarselUser = qs.value("User").toString();
    m_TarselPasswd = qs.value("Pass").toString();
    m_CurrentProject = qs.value("Project").toString();
    m_bBox = readBox(qs, "prj_");
    m_ovNr = qs.value("ovNr").toString();
    const int n = qs.beginReadArray("LoadBoxes");
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        m_LoadBoxes.append(readBox(qs, "box_"));
    }
    qs.endArray();
}

void VexalServerConnectionInfo::Write(QSettings& qs) const
{
    qs.setValue("Name", m_name);
    qs.setValue("ConnId", m_ConnectionId);
    qs.setValue("Host", m_TarselHost);
    qs.setValue("Port", m_TarselPort);
    qs.setValue("User", m_TarselUser);
    qs.setValue("Project", m_CurrentProject);
    writeBox(qs, "prj_", m_bBox);
    qs.setValue("ovNr", m_ovNr);
    qs.beginWriteArray("LoadBoxes", int(m_LoadBoxes.size()));
    for (int i = 0; i < m_LoadBoxes.size(); ++i) {
        qs.setArrayIndex(i);
        writeBox(qs, "box_", m_LoadBoxes[i]);
    }
    qs.endArray();
}
