#pragma once
// Reader of PTS files: a text point file whose first line is a header (a point count),
// never a point. Reads as asciiCloudReader from the second line. One thread.
#include "cindrel/asciiCloudReader.h"

class ptsCloudReader : public asciiCloudReader {
    Q_OBJECT
public:
    explicit ptsCloudReader(QObject* parent = nullptr);

    bool openFile(const QString& fileName) override;
    bool prepareMinMax() override;

    // Skips the header line from wherever the file is (its start after opening).
    void prepareToReadPoints();
};
