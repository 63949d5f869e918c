#pragma once
// Writes a DXF drawing that places an exported picture as an IMAGE entity, so that a
// high-resolution view image opens in CAD programs. The drawing is its HEADER section, the
// template "ref.img" of the application directory (its placeholders replaced: the classes,
// tables and blocks the image needs), the image entity, and the OBJECTS section with the
// template's dictionaries (after its line "#objects#") and the image definition, which
// refers to the picture by its file name alone, so the two files stay together. The
// drawing is written beside its target and renamed over it. GUI thread (or any one thread
// at a time).
#include <QByteArray>
#include <QObject>
#include <QString>

class DxfProcessor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Writes dxfFileName for the picture imageFileName of width x height pixels whose pixel
    // is mmHiResPixelSize wide (p). True when the drawing was written.
    bool SafeImageToDXF(const QString& appDir, const QString& dxfFileName, const QString& imageFileName, int width,
                        int height, double mmHiResPixelSize);

    // The whole drawing for a template text.
    static QByteArray drawingText(const QByteArray& templateText, const QString& imageFileName, int width, int height,
                                  double pixelSize);

signals:
    void emitErrorMessage(QString msg);
    void emitInfoMessage(QString msg);
};
