#pragma once
// Ids in the order of their last use, least recent first; an id is queued at most once.
// Plain value; one thread.
#include <QList>
#include <QSet>

class BuffersQueue {
public:
    void setOnBack(const int& id);
    // Both require a non-empty queue.
    int getFromFront();
    int peekFromFront() const { return queue.first(); }
    void remove(const int& id);
    bool isEmpty() const { return queue.isEmpty(); }
    QList<int> ids() const { return queue; }

private:
    QList<int> queue;
    QSet<int> members;
};
