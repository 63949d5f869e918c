/*
 * Reads buffers ahead on one thread and hands them out in order on another, through a ring of
 * slots. run takes a free slot, fills it and then tests the oldest untested one; next hands back
 * the slot it gave out before and returns the following one once it is tested, testing it itself
 * if nobody has begun. Slot numbers only grow, and their remainder by kSlots picks the place in
 * the ring. The mutex guards states and counters and is released while a buffer is read or tested.
 */
#include "PointsSelection/SelectionFeed.h"

#include "Common/TempFilePool.h"

SelectionFeed::SelectionFeed(PointsProviderPtr reader, int dataTypes, Planes planes,
                             const PointsReadContext& context, int portion, Test test)
    : reader(std::move(reader)), portion(portion), test(std::move(test))
{
    // Started in the body, when the members the thread uses are already built.
    thread = std::thread(&SelectionFeed::run, this, dataTypes, std::move(planes), context);
}

SelectionFeed::~SelectionFeed()
{
    {
        // Set under the mutex, so that the thread cannot miss it between checking its wait
        // condition and going to sleep. A read or test in progress is still completed before the
        // join returns.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void SelectionFeed::testSlot(long long slot, std::unique_lock<std::mutex>& lock)
{
    // The state Testing keeps the other thread off this slot, so its portion can be used without
    // the lock.
    Portion& p = ring[slot % kSlots];
    lock.unlock();
    p.places.resize(size_t(p.buffer->pointsCount));
    p.passed = test(*p.buffer, p.places.data());
    lock.lock();
    states[slot % kSlots] = State::Tested;
}

void SelectionFeed::run(int dataTypes, Planes planes, PointsReadContext context)
{
    std::unique_lock lock(mutex);
    try {
        lock.unlock();
        reader->reset(dataTypes, std::move(planes), context);
        lock.lock();
        while (!ended) {
            // With consumed at 5 and reserved at 9 the ring is full: slot 9 would share place 1
            // with slot 5 and must wait until that one is handed back.
            changed.wait(lock, [this] { return stopping || reserved - consumed < kSlots; });
            if (stopping)
                break;
            const long long slot = reserved++;
            states[slot % kSlots] = State::Reading;
            lock.unlock();
            Portion& p = ring[slot % kSlots];
            p.buffer = reader->readPoints(portion);
            const PointsBuffer& b = *p.buffer;
            const bool last = b.pointsCount == 0 || (slot == 0 && (!b.containsIds || !b.containsLasts));
            p.passed = 0;
            lock.lock();
            states[slot % kSlots] = last ? State::Tested : State::Read;
            ended = last;
            changed.notify_all();
            // The oldest portion nobody tests yet, often the one just read.
            for (long long s = consumed; s < reserved; ++s)
                if (states[s % kSlots] == State::Read) {
                    states[s % kSlots] = State::Testing;
                    testSlot(s, lock);
                    changed.notify_all();
                    break;
                }
        }
        lock.unlock();
        reader->finish();
        lock.lock();
    } catch (...) {
        if (!lock.owns_lock())
            lock.lock();
        // A slot whose read failed stays in Reading, so next first delivers the slots before it
        // and then throws.
        failure = std::current_exception();
        ended = true;
    }
    changed.notify_all();
    lock.unlock();
    // This thread's pooled files would stay open after it ends.
    TempFilePool::getInstance().closeAll();
}

const SelectionFeed::Portion& SelectionFeed::next()
{
    std::unique_lock lock(mutex);
    if (holding) {
        ring[consumed % kSlots].buffer.reset(); // back to the pool for the reader
        states[consumed % kSlots] = State::Free;
        ++consumed;
        holding = false;
        changed.notify_all();
    }
    for (;;) {
        const long long slot = consumed;
        State& state = states[slot % kSlots];
        if (slot < reserved && state == State::Read) {
            state = State::Testing;
            testSlot(slot, lock);
            changed.notify_all();
        }
        if (slot < reserved && state == State::Tested) {
            holding = true;
            return ring[slot % kSlots];
        }
        if (failure)
            std::rethrow_exception(failure);
        // Without this check a call after the last portion would wait forever.
        if (ended && slot == reserved)
            throw std::logic_error("SelectionFeed::next - the pass has ended");
        changed.wait(lock);
    }
}
