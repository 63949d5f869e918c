#pragma once
// Writes a picture that carries its print resolution, so that it prints at its true size
// at 100 %: PNG (pHYs), JPEG (JFIF density), BMP (pixels per metre) through Qt's writers,
// and TIFF (X/Y resolution in inches) through libtiff, which Qt does not bring here. The
// file is written to a temporary beside the target and renamed over it. Any thread.
#include <QImage>
#include <QString>

class PrintImageWriter {
public:
    // dotsPerInch <= 0 writes no resolution. False with the reason in `error`.
    static bool save(const QImage& image, const QString& fileName, double dotsPerInch, QString& error);
};
