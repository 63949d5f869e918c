#pragma once
// The interface of a point-provider plug-in, shared by the viewer and the plug-in. A plug-in
// library exports getVexalPointProvider (C linkage), which returns a new provider without
// a Qt parent; the caller owns it. Apart from requestUI, which the viewer calls directly,
// the two sides talk through these slots and signals only, connected by signature, passing
// the records of GenericMessages.h by pointer (the receiver deletes each record). The base
// slots do nothing. Every slot is called, and every signal emitted, in the GUI thread.
#include "PointProviders/VexalPP_Generic/GenericMessages.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class cGenericPointsProvider : public QObject {
    Q_OBJECT
public:
    ~cGenericPointsProvider() override = default;

public slots:
    virtual void setSourceDefinition(QString a_SourceDef) { Q_UNUSED(a_SourceDef) }
    virtual void setSourceDefinitionList(QStringList a_SourceDefList) { Q_UNUSED(a_SourceDefList) }
    // Publishes the plug-in's widget (publishGUIInterface), translated for the locale.
    virtual void requestUI(QString a_locale) { Q_UNUSED(a_locale) }
    // A request for data; the receiver owns the record.
    virtual void requestPoints(sGenericCustomMessageIn* a_message) { delete a_message; }
    virtual void setMaxPortionSize(qint64 a_PortionSize) { Q_UNUSED(a_PortionSize) }
    // Settings and commands (cache directory, abort); the receiver owns the record.
    virtual void receiveCustomMessage(sGenericCustomMessageIn* a_Message) { delete a_Message; }
    virtual void setLanguage(QString a_Language) { Q_UNUSED(a_Language) }
    // Opens a stored connection without the dialog and announces it back.
    virtual void getAndForwardInitiateConnectionFromMW(QString a_Host, QString a_Port, QString a_UserName,
                                                       QString a_Passwd, QString a_ConnectionName,
                                                       QString a_projName, QString a_OvNr)
    {
        Q_UNUSED(a_Host) Q_UNUSED(a_Port) Q_UNUSED(a_UserName) Q_UNUSED(a_Passwd)
        Q_UNUSED(a_ConnectionName) Q_UNUSED(a_projName) Q_UNUSED(a_OvNr)
    }

signals:
    // The plug-in's widget; its deleter is deleteLater, the plug-in keeps it alive and the
    // viewer only shows and closes it.
    void publishGUIInterface(QSharedPointer<QWidget>);
    void publishStatusUpdate(QString);
    void publishPoints(cPointProvider_GenericReponse*);
    void publishCustomMessage(sGenericCustomMessageOut*);
    void publishLogMessage(QString);
};

// The export of a provider plug-in: (user's locale, the viewer's main window) -> provider.
extern "C" {
typedef cGenericPointsProvider* (*createPointProvider)(QString a_locale, QWidget* a_parent);
}
