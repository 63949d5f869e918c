#pragma once
// Reads one pass of a cloud on a thread of its own, so that reading overlaps with what the
// GUI thread does with the buffers read before. Each buffer is tested (filter, area,
// clipping: a function given) by whichever of the two threads comes to it first: the feed's
// thread after each read, the GUI thread when the buffer it asks for next is read but not
// tested yet. The buffers come out in the order read, each with the places of its points
// that passed, at most a few ahead of the one in hand. The pass ends with a buffer of 0
// points, or early, after its first buffer, when that one carries no point ids or
// last-return flags. The feed owns the thread: the destructor stops the reading and waits
// for it. GUI thread only.
#include "PointsInternal/PointsProvider.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SelectionFeed {
public:
    // The places of the points of a buffer that pass, in order, into places (room for every
    // point); returns their number. Runs on either thread: it must read only values nobody
    // changes while the feed lives.
    using Test = std::function<int(const PointsBuffer& buffer, int* places)>;

    struct Portion {
        PointsBufferPtr buffer;
        std::vector<int> places; // the first `passed` hold the places that pass
        int passed = 0;
    };

    // `reader` is a copy of a provider that nobody else reads; the pass is started as
    // reader->reset(dataTypes, planes, context) and read in portions of `portion` points.
    SelectionFeed(PointsProviderPtr reader, int dataTypes, Planes planes, const PointsReadContext& context,
                  int portion, Test test);
    ~SelectionFeed();
    SelectionFeed(const SelectionFeed&) = delete;
    SelectionFeed& operator=(const SelectionFeed&) = delete;

    // The next portion, tested, valid until the next call; waits for it. A failure of the
    // reading is thrown here, after the portions read before it.
    const Portion& next();

private:
    static constexpr int kSlots = 4;
    enum class State { Free, Reading, Read, Testing, Tested };

    void run(int dataTypes, Planes planes, PointsReadContext context);
    // Tests the portion of `slot`, claimed by the calling thread (state Testing); `lock`
    // is released meanwhile.
    void testSlot(long long slot, std::unique_lock<std::mutex>& lock);

    PointsProviderPtr reader;
    const int portion;
    const Test test;
    Portion ring[kSlots]; // a slot's portion belongs to the thread that moved it out of Free, Read
    std::mutex mutex;     // guards what follows
    std::condition_variable changed;
    State states[kSlots] = {};
    long long reserved = 0, consumed = 0; // slots taken by the reader, handed back by the GUI thread
    bool holding = false;                 // the GUI thread holds slot `consumed`
    bool ended = false;                   // no slot is taken any more
    bool stopping = false;
    std::exception_ptr failure;
    std::thread thread;
};
