/*
 * Sends a view rectangle to the peer by filling a ZoomRectTopViewCmd and handing it to a Client
 * made for that one send. The two ways in differ only in who writes the numbers as text: the free
 * function does so itself, the sender class takes them ready made.
 */
#include "Commands/LocalCommandLink.h"

#include "Commands/ZoomRectTopViewCmd.h"

bool sendZoomRectTopView(const SDoubleRect& worldRect, quint16 port)
{
    ZoomRectTopViewCmd command;
    command.setParamValue("viewId", QStringLiteral("1"));
    // The default format rounds to six significant digits: 512345.678 goes out as "512346".
    command.setParamValue("minX", QString::number(worldRect.m_XMin));
    command.setParamValue("maxX", QString::number(worldRect.m_XMax));
    command.setParamValue("minY", QString::number(worldRect.m_YMin));
    command.setParamValue("maxY", QString::number(worldRect.m_YMax));
    Client client(port);
    return client.sendCommand(&command);
}

// An undeclared key or a text that does not convert makes setParamValue throw before the client
// exists, so nothing is sent then.
bool LocalCommandLinkSender::sendZoomRectTopView(const QMap<QString, QString>& parameters)
{
    ZoomRectTopViewCmd command;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        command.setParamValue(it.key(), it.value());
    Client client(m_port);
    return client.sendCommand(&command);
}
