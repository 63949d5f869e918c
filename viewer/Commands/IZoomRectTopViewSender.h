#pragma once
// Sends the command "ZoomRectTopView" with its parameters (view id and the rectangle in
// absolute coordinates, as texts) to the program listening on the local command port,
// 6001 on the loopback address. The command link implements it with its client; the main
// window's "Send coords" action uses it. GUI thread only.
#include <QMap>
#include <QString>

class IZoomRectTopViewSender {
public:
    virtual ~IZoomRectTopViewSender() = default;
    // True when a listening program took the command.
    virtual bool sendZoomRectTopView(const QMap<QString, QString>& parameters) = 0;
};
