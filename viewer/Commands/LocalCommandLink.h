#pragma once
// The one send the viewer makes over the local command link: the extent of a view, as a
// "ZoomRectTopView" of view 1 in world coordinates, to the peer program at the command port.
// Each number travels as QString::number writes it (general format, 6 significant digits).
// GUI thread only; blocks up to a second when no peer listens.
#include "Commands/Client.h"
#include "Commands/IZoomRectTopViewSender.h"

#include "Common/GeometryStructs.h"

// `worldRect` holds world coordinates (the global origin added). True when the frame was
// handed to a connected peer.
bool sendZoomRectTopView(const SDoubleRect& worldRect, quint16 port = Client::SEND_PORT_ID);

// The window's sender of "ZoomRectTopView": the parameters go out as they are given (the
// window writes its numbers with every digit), one connection per send.
class LocalCommandLinkSender : public IZoomRectTopViewSender {
public:
    explicit LocalCommandLinkSender(quint16 port = Client::SEND_PORT_ID) : m_port(port) {}
    bool sendZoomRectTopView(const QMap<QString, QString>& parameters) override;
    quint16 port() const { return m_port; }

private:
    quint16 m_port;
};
