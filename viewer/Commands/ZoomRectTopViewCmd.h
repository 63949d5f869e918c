#pragma once
// The link's command "ZoomRectTopView": switches a view to the top camera and zooms it to a
// rectangle given in world coordinates (the global origin added). Sent by the main window's
// "Send coords" action to the peer program; run in the viewer when a peer sends it.
// GUI thread only.
#include "Commands/ServerCommand.h"

class ZoomRectTopViewCmd : public ServerCommand {
public:
    QString getName() const override;
    QString getDescription() const override;
    QList<CommandParamInfo> getParamsInfos() const override;

protected:
    void executeImplementation() override;
    void additionalParamCheck(const QString& name, const QString& value) override;
};
