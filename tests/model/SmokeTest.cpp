/*
 * Checks that the platform layer reports code page 1252 by default.
 */
#include <gtest/gtest.h>

#include "model/Platform.h"

TEST(Platform, AnsiCodePageIsWestern) { EXPECT_EQ(quorvel::platform::AnsiCodePage(), 1252u); }
