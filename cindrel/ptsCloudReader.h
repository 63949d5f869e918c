#pragma once
// Reader of PTS files: a text point file whose first line may be its point count (one
// number), which is no point; read as asciiCloudReader reads its files (TextPointFile knows a
// ".pts" file by its suffix). One thread.
#include "cindrel/asciiCloudReader.h"

class ptsCloudReader : public asciiCloudReader {
    Q_OBJECT
public:
    explicit ptsCloudReader(QObject* parent = nullptr);
};
