/*
 * A list holds the order and a set answers membership quickly; both must contain the same ids
 * after every call.
 */
#include "Models/BuffersQueue.h"

void BuffersQueue::setOnBack(const int& id)
{
    if (members.contains(id))
        queue.removeOne(id);
    else
        members.insert(id);
    queue.append(id);
}

int BuffersQueue::getFromFront()
{
    const int id = queue.takeFirst();
    members.remove(id);
    return id;
}

void BuffersQueue::remove(const int& id)
{
    if (members.remove(id))
        queue.removeOne(id);
}
