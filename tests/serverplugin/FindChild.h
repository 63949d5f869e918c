#pragma once
// A named control of a widget under test; a missing one fails the test that asked for it.
#include <QObject>

#include <gtest/gtest.h>

template <class T>
T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}
