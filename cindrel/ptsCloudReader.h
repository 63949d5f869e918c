#pragma once
// Reader of PTS files: a text point file whose first line may be its point count (one whole
// number), which is no point; any other first line is read as the others are. Reads as
// asciiCloudReader. One thread.
#include "cindrel/asciiCloudReader.h"

class ptsCloudReader : public asciiCloudReader {
    Q_OBJECT
public:
    explicit ptsCloudReader(QObject* parent = nullptr);

    bool openFile(const QString& fileName) override;
    bool prepareMinMax() override;

    // Skips the count line at the start of the file, when the first line is one.
    void prepareToReadPoints();
};
