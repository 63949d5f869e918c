#pragma once
// Reader of LAS files (and LAZ, which the LAS layer decodes by the file's content) through
// the project's LAS layer. The coordinate extremes and the point count come from the
// header; the colour and intensity extremes from a pass over the points. A file the LAS
// layer refuses leaves the reader without points (blockRead answers false at once) and
// errorText() naming the file and the problem. One thread.
#include "cindrel/cloudReader.h"

#include <memory>

class LasReader;
struct LasPointBlock;

class lasCloudReader : public cloudReader {
    Q_OBJECT
public:
    explicit lasCloudReader(QObject* parent = nullptr);
    ~lasCloudReader() override;

    bool openFile(const QString& fileName) override;
    void closeFile() override;
    bool getMinMax(QVector<double>& values) override;
    bool formatRecognized(const QString& fileName) override;
    bool blockRead(int blockSize, std::vector<CCPoint>& points) override;
    bool calclulateRgbMinMax() override;

private:
    std::unique_ptr<LasReader> reader;
    std::unique_ptr<LasPointBlock> m_block;
    QString m_fileName;
};
