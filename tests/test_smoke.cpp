/*
 * Checks that the tests link and that settings start with one predicate operator.
 */
#include <gtest/gtest.h>
#include "config/settings.h"
TEST(Smoke, Builds) { EXPECT_EQ(settings.predicate.size(), 1u); }
