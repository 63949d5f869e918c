#pragma once
// Waiting for a condition in a GoogleTest test. Qt's own try-and-wait macros record their
// failure in Qt Test's result, which gtest never reads, and return from the test: the test
// passes and skips the rest. These turn the events over until the condition holds, end as
// soon as it does, and otherwise fail the test with the condition and the bound. Bounds are
// generous (15 s and more) because a loaded machine is slow and a met condition ends the
// wait at once. The ASSERT form ends the test when the rest depends on the condition.
// tests/scripts/check-no-qt-try.sh keeps Qt's macros out of the tests.
#include <QTest>
#include <gtest/gtest.h>

#define VX_WAIT_FOR_(ms, ...) QTest::qWaitFor([&] { return bool(__VA_ARGS__); }, (ms))
#define VX_WAIT_MESSAGE_(ms, ...) "not within " << (ms) << " ms: " #__VA_ARGS__ << ' '

#define VX_EXPECT_WITHIN(ms, ...) EXPECT_TRUE(VX_WAIT_FOR_(ms, __VA_ARGS__)) << VX_WAIT_MESSAGE_(ms, __VA_ARGS__)
#define VX_ASSERT_WITHIN(ms, ...) ASSERT_TRUE(VX_WAIT_FOR_(ms, __VA_ARGS__)) << VX_WAIT_MESSAGE_(ms, __VA_ARGS__)
