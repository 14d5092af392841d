// TEST_F for a suite named after the procedure or object under test, a name the fixture class
// cannot take as well (a procedure of the program, or a member of the fixture):
// TEST_ON(drawText, ToolkitMachine, clips_at_the_right_edge).
#pragma once
#include <gtest/gtest.h>

#define TEST_ON(unit, fixture, case_name) \
    GTEST_TEST_(unit, case_name, fixture, ::testing::internal::GetTypeId<fixture>())
