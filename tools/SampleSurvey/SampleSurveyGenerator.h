#pragma once
// A synthetic airborne survey, the same for the same seed: terrain with slopes and a ditch,
// buildings with flat and pitched roofs, trees of several heights, a power line, small
// objects and a few low outliers, scanned in flight lines with several returns per pulse,
// intensity, RGB and GPS time. Points are made one block at a time, so any count (1 thousand
// to 1 billion) streams to disk in bounded memory. One thread at a time.
#include "las/LasPoint.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct SampleSurveyOptions {
    std::uint64_t seed = 1;
    std::uint64_t pointCount = 100000;
    int pointFormat = 3;
    int versionMinor = -1;       // -1: the lowest LAS version that has the format (1.2 at least)
    double originX = 512000.0;   // south-west corner of the survey (a UTM-like frame)
    double originY = 5403000.0;
};

class SampleSurveyGenerator {
public:
    explicit SampleSurveyGenerator(const SampleSurveyOptions& options);
    ~SampleSurveyGenerator();

    // Fills out[0..n) with the next points in acquisition order; returns how many (fewer only
    // at the end of the survey).
    std::size_t next(LasPoint* out, std::size_t n);
    std::uint64_t pointsMade() const;
    // Side of the square survey area in metres.
    double extent() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Writes the survey to `path` as LAS (atomically: a failure leaves no partial file).
// `progress`, when given, is called after each block with the points written so far.
void writeSampleSurvey(const std::string& path, const SampleSurveyOptions& options,
                       const std::function<void(std::uint64_t)>& progress = {});
