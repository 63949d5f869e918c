/*
 * Translates commands of the local link to XML and back. Writing walks the command's declared
 * parameters; reading finds the command's name, has createCommand() make the matching object and
 * then passes each name and value through setParamValue(), so the command's own checks apply to
 * what the peer sent. Failures on the reading side leave as exceptions, and the unique pointer
 * then frees the half-filled command.
 */
#include "Commands/ServerCommandsParser.h"

#include "Commands/ZoomRectTopViewCmd.h"
#include "Common/BoundedXml.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

#include <algorithm>
#include <string>

#include <stdexcept>

namespace {

// The text of the first element of that name below `parent`, in document order.
QString firstText(const QDomElement& parent, const char* tag)
{
    // The search covers all descendants, not only direct children, and a missing element gives a
    // null text.
    const QDomNodeList found = parent.elementsByTagName(tag);
    return found.isEmpty() ? QString() : found.at(0).toElement().text();
}

} // namespace

// The name is written ahead of the parameters because the reader takes the first "name" element as
// the command's own. The writer escapes special characters in the texts.
QString ServerCommandsParser::parseCommandToXml(ServerCommand* command) const
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement("command");
    writer.writeTextElement("name", command->getName());
    writer.writeStartElement("params");
    for (const CommandParamInfo& info : command->getParamsInfos()) {
        writer.writeStartElement("param");
        writer.writeTextElement("name", info.getName());
        // A parameter that was never set is still written, with an empty value.
        writer.writeTextElement("value", command->getParamValue(info.getName()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    return xml;
}

// The one place that ties a name on the wire to a class; a new link command needs its own branch
// here. An empty name ends in the exception too.
std::unique_ptr<ServerCommand> ServerCommandsParser::createCommand(const QString& name) const
{
    if (name == QLatin1String("ZoomRectTopView"))
        return std::make_unique<ZoomRectTopViewCmd>();
    throw std::runtime_error("ServerCommandsParser - unknown command name");
}

std::unique_ptr<ServerCommand> ServerCommandsParser::parseCommandFromXml(const QString& xml) const
{
    // An ill-formed text leaves the document empty: its command has no name.
    QDomDocument document;
    // Only excess depth gets its own message. An ill-formed text goes on with the empty document
    // and is refused by createCommand() as an unknown name.
    if (BoundedXml::parse(xml, kMaxDepth, BoundedXml::DocumentType::Refused, document).problem
        == BoundedXml::Reading::Problem::TooDeep)
        throw std::runtime_error("ServerCommandsParser - the command is nested deeper than "
                                 + std::to_string(kMaxDepth) + " elements");

    // The first "name" in document order is the command's own: it precedes "params".
    const QDomNodeList names = document.elementsByTagName("name");
    const QString commandName = names.isEmpty() ? QString() : names.at(0).toElement().text();
    std::unique_ptr<ServerCommand> command = createCommand(commandName);

    const QDomNodeList paramsList = document.elementsByTagName("params");
    // A command without parameters is returned as it is; whether a mandatory one is missing is
    // found later, by execute().
    if (paramsList.isEmpty())
        return command;
    // Only the first "params" element is read.
    const QDomNodeList params = paramsList.at(0).toElement().elementsByTagName("param");
    for (int i = 0; i < params.size(); ++i) {
        const QDomElement param = params.at(i).toElement();
        // If a name occurs twice, the later value replaces the earlier one. An undeclared name or
        // a value that does not convert throws and gives up the whole command.
        command->setParamValue(firstText(param, "name"), firstText(param, "value"));
    }
    return command;
}
