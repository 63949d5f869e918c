#pragma once
// The preview of a point file: its name, date, size and type, then the header of a LAS/LAZ
// file (point count 64-bit for LAS 1.4), the first lines of an ASCII file as labelled
// numbers read as its conversion reads them (TextPointFile: its layout file, a .pts count
// line, every line end), or the number of files of a server download list (.prehdr), each
// chosen by the file's suffix as the file is opened. Every text taken
// from the file or its name is HTML-escaped. Reads only what it shows. GUI thread only.
#include "PointsConversion/Dialogs/IFilePreview.h"

#include <QtGlobal>

class LasFilePreviewOperator : public IFilePreview {
public:
    QString print(const QString& path) override;

    // A size with units of 1024, rounded: 500B, 2KB, 1024KB, ...
    static QString convertByteToPrefix(quint64 bytes);

private:
    static QString commonLines(const QString& path, const QString& type);
    static QString asciiLines(const QString& path);
    static QString lasLines(const QString& path);
    static QString downloadListLines(const QString& path);
};
