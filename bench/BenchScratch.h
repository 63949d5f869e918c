#pragma once
// The scratch folder of a benchmark's files: a new folder inside `parent` (made when missing),
// or inside the system's temporary folder when `parent` is empty. A folder that cannot be made
// ends the benchmark with a message rather than leave its files in the working or root folder.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

inline std::unique_ptr<QTemporaryDir> benchScratch(const QString& parent, const QString& pattern)
{
    const QString in = parent.isEmpty() ? QDir::tempPath() : parent;
    QDir().mkpath(in);
    auto scratch = std::make_unique<QTemporaryDir>(in + "/" + pattern);
    if (!scratch->isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder in %s: %s\n", qPrintable(in),
                     qPrintable(scratch->errorString()));
        std::exit(1);
    }
    return scratch;
}
