#include <gtest/gtest.h>

#include "core/DynamicVector.h"

using namespace Orrin::Core;

TEST(ExpGrowthStrategy, AppendingOneByOneGivesTheDocumentedCapacities) {
  const int expected[][2] = {{1, 4},   {5, 8},    {9, 12},   {13, 20},  {21, 32},
                             {33, 48}, {49, 72},  {73, 108}, {109, 164}, {165, 248}};
  int capacity = 0;
  int k = 0;
  for (int count = 1; count <= 165; ++count) {
    int next = CExpGrowthStrategy::ComputeCapacity(count, capacity);
    if (next != capacity) {
      ASSERT_LT(k, 10);
      EXPECT_EQ(expected[k][0], count);
      EXPECT_EQ(expected[k][1], next);
      ++k;
    }
    capacity = next;
  }
  EXPECT_EQ(10, k);
}
