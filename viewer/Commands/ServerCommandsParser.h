#pragma once
// Turns a link command into its XML document and back: a "command" element holding the
// command's "name" and a "params" element with one "param" (its "name" and "value") per
// declared parameter, in declaration order; no XML declaration, no white space between
// elements. No state; GUI thread only (the commands it makes run there).
#include "Commands/ServerCommand.h"

#include <QString>

#include <memory>

class ServerCommandsParser {
public:
    QString parseCommandToXml(ServerCommand* command) const;
    // A command document is four elements deep; a peer's document deeper than this is
    // refused before it is parsed (a parser's recursion would follow it).
    static constexpr int kMaxDepth = 16;

    // A new command with the document's parameters set. Throws on an unknown command name,
    // on a document nested deeper than kMaxDepth, and on what setParamValue refuses (unknown
    // parameter, value that does not convert, the command's own check); an ill-formed text
    // reads as an empty document.
    std::unique_ptr<ServerCommand> parseCommandFromXml(const QString& xml) const;
    // A new command for a known name; throws "ServerCommandsParser - unknown command name".
    std::unique_ptr<ServerCommand> createCommand(const QString& name) const;
};
