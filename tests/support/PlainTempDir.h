#pragma once
// The template of a temporary folder with a short, plain path (ASCII letters, no space), for
// the few tests whose file names go where such a name is all that fits: a PROJ definition
// splits at spaces, so a pipe it names to prove that nothing opens it must have no space in
// its name; a desktop of an 8-bit encoding writes every name in that encoding, and a folder
// above them named in UTF-8 is none it gave. The run's own temporary folder where its path is
// plain, else /tmp. Every other test uses the run's folder, whatever its name:
//
//     QTemporaryDir dir(vxtest::plainTempTemplate()); // the pipe is named in a PROJ string
#include <QDir>
#include <QString>

#include <algorithm>

namespace vxtest {

inline QString plainTempTemplate()
{
    const QString run = QDir::tempPath();
    const bool plain = std::all_of(run.begin(), run.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'/' || c == u'_' || c == u'-' || c == u'.');
    });
    return (plain && run.size() <= 60 ? run : QStringLiteral("/tmp")) + QStringLiteral("/vx-plain-XXXXXX");
}

} // namespace vxtest
