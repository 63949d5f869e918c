#pragma once
// The shuffle of one cube: a cube file rewritten in place with its points in a uniformly
// random order (in memory when it is small enough, else through temporary bucket files
// beside it), or a cube the build held in memory shuffled and written once; and the
// permutation of the shufflers of cubes kept as separate files (ccPointCacheRandomizer), drawn
// as the cube shuffle draws. What PointCacheRandomizer schedules on its threads; used only
// inside this folder. Each call on one thread, with that thread's buffers.
#include <QString>
#include <QtGlobal>

#include <memory>
#include <random>
#include <vector>

class CubeDigests;
struct SHeldCube;

namespace CubeShuffle {

// r uniform in 0 .. i.
quint64 drawUpTo(std::mt19937_64& random, qint64 i);
// index = a uniformly random permutation of 0 .. n-1 (Fisher-Yates, the draws of shuffleCube):
// for the shufflers of cubes kept as separate files. Throws std::length_error when n does not
// fit a 32-bit index.
void makePermutation(std::vector<quint32>& index, qint64 n, std::mt19937_64& random);

// What one shuffling thread reuses from cube to cube, so that no buffer is allocated (and its
// pages zeroed by the system) per cube.
struct Buffers;
struct BuffersDeleter {
    void operator()(Buffers* buffers) const;
};
using BuffersPtr = std::unique_ptr<Buffers, BuffersDeleter>;
BuffersPtr makeBuffers();

// The cube file at `path` shuffled in place with `random`, holding at most
// `maxPointsInMemory` points at once; its number of points (0: the file is left untouched).
// The digests of what is written go into `digests` when given. Throws std::runtime_error
// naming the file.
qint64 shuffleCube(const QString& path, std::mt19937_64& random, qint64 maxPointsInMemory, Buffers& buffers,
                   CubeDigests* digests);
// A cube held in memory by the build, shuffled in its blocks with `random` as shuffleCube
// shuffles the file the build would have written, and written once; its blocks go back to the
// pool once its records are laid out as the file's.
void shuffleHeld(SHeldCube& held, std::mt19937_64& random, Buffers& buffers, CubeDigests* digests);

} // namespace CubeShuffle
