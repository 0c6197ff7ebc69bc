// Test helper: a death test of a whole script that ends in a fatal stop.
#pragma once

#include <gtest/gtest.h>

#include "support/run_script.h"

// Compiles `text` in the test's own process (where the compile helper may
// capture standard error) and runs it inside a death test, which watches
// standard error for `message` and wants the fatal exit status.
#define EXPECT_SCRIPT_STOPS(text, message)                                                        \
  do {                                                                                            \
    auto velk_compiled_ = velk_test::compile_script(text);                                        \
    ASSERT_TRUE(velk_compiled_.script) << velk_compiled_.error;                                   \
    EXPECT_EXIT(velk_compiled_.script->run({}), testing::ExitedWithCode(101), message) << (text); \
  } while (false)
