#pragma once
// Reads one cube file portion by portion: begin reads the header, each readBuffers call
// the next portion into the caller's arrays (room for getBufferSize() points each). A
// header or portion that the file cannot hold throws std::runtime_error naming the file.
// Given the proof of its cube (the digests its build recorded), the reader proves the header
// and each portion it reads for the first time, and again every portion whose ids it is asked
// for (an edit writes into the user's file by them), and throws as well when one differs. A
// class code the cube's source cannot hold, read into the caller's classes, throws too: the
// proof says what that source may hold; without one, a cube with point ids is a LAS file's
// (0 to 255) and any other holds a text cloud's 16-bit codes as well.
// One thread at a time (the file comes from the calling thread's open-file pool).
#include "fileio/ClassCode.h"
#include "PointsInternal/CacheFile.h"

#include <memory>

class CubeProof;

class CacheFileReader : public CacheFile {
public:
    explicit CacheFileReader(QString fileName);

    // Proves what is read by `proof` from the next header read on; null: nothing is proven.
    void proveBy(std::shared_ptr<CubeProof> proof) { this->proof = std::move(proof); }

    // Starts at portion 0 with the header read; throws when the file cannot be opened
    // (the message names it and says why it cannot be opened) or its header is broken.
    void begin();
    // The next portion; returns its number of points, 0 at the end (the reader then stays
    // working until finish). A null array skips that attribute; ids and lasts are read
    // only when the file has them.
    uint readBuffers(float* points, SRGBA* colors, float* intensities, ClassCode* classes,
                     int* ids, bool* lasts);
    // The first `points` points of a begun reader, every portion as the file lays it out, into
    // `into` (room for points * the record size bytes) in one read; the reader is then at its
    // end. Throws when the file holds fewer.
    void readAllPortions(char* into, qint64 points);
    // Read the header once when idle, then the flag.
    bool fileContainsIds();
    bool fileContainsLasts();
    void finish();

private:
    void readHeader();
    // The portion of n points at the reader's position into the wanted arrays, the others
    // skipped.
    void readPlain(QFile& file, qint64 n, float* points, SRGBA* colors, float* intensities, ClassCode* classes,
                   int* ids, bool* lasts);
    // Reads the portion of n points at the reader's position whole, proves it, and hands out
    // the wanted arrays.
    void readProven(QFile& file, qint64 n, float* points, SRGBA* colors, float* intensities, ClassCode* classes,
                    int* ids, bool* lasts);

    std::shared_ptr<CubeProof> proof;
    quint16 highestClass = 0; // of the cube's source, known once the header is read
};
