#include "batch/results/clinical_change.h"

#include <gtest/gtest.h>

#include <cmath>

namespace batch {
namespace {

using C = ChangeCategory;

TEST(ChangeCategory, AtTheBoundsOfReliableChange) {
  const float below = std::nextafter(-RELIABLE_CHANGE, 0.0f), above = std::nextafter(RELIABLE_CHANGE, 0.0f);
  const std::pair<float, C> cases[] = {
      {-RELIABLE_CHANGE, C::Improved}, {below, C::Unchanged},       {0, C::Unchanged},  {above, C::Unchanged},
      {RELIABLE_CHANGE, C::Deteriorated}, {-7.5f, C::Improved}, {7.5f, C::Deteriorated},
  };
  for (auto [rci, category] : cases) EXPECT_EQ(changeCategory(rci, std::nullopt, 1.0f), category) << rci;
  EXPECT_EQ(changeCategory(std::nullopt, std::nullopt, 1.0f), std::nullopt) << "no reliability, no category";
}

TEST(ChangeCategory, Words) {
  const std::tuple<C, const char*, const char*> cases[] = {
      {C::Improved, "improved", "improved"},
      {C::Deteriorated, "deteriorated", "worse"},
      {C::Unchanged, "unchanged", "no reliable change"},
      {C::Recovered, "recovered", "recovered"},
  };
  for (auto [category, name, words] : cases) {
    EXPECT_EQ(categoryName(category), name);
    EXPECT_EQ(categoryWords(category), words);
  }
}

// A worked case: a normal group of mean 0.4 and SD 0.3, a clinical group of
// mean 1.6, SD 0.6 and reliability 0.9. c = (0.3 * 1.6 + 0.6 * 0.4) / (0.3 +
// 0.6) = 0.72 / 0.9 = 0.8. The RCI with the clinical SD: the standard error of
// a difference is 0.6 * sqrt(2) * sqrt(0.1) = 0.268328; from 1.8 to 0.7 the
// RCI is -1.1 / 0.268328 = -4.0994.
TEST(ClinicalCutoff, WorkedCase) {
  const Norm normal{0.4f, 0.3f, std::nullopt}, clinical{1.6f, 0.6f, 0.9f};
  const Cutoff c = clinicalCutoff(normal, clinical);
  EXPECT_NEAR(c.value, 0.8, 1e-6);
  EXPECT_TRUE(c.normalBelow);
  EXPECT_NEAR(*reliableChangeIndex(1.8f, 0.7f, clinical), -4.0994, 1e-4);

  struct Case {
    float first, last;
    std::optional<C> category;
  };
  const Case cases[] = {
      {1.8f, 0.7f, C::Recovered},   // reliably better, below c
      {1.8f, 0.9f, C::Improved},    // RCI -3.35, but still above c
      {1.8f, 0.8f, C::Improved},    // at c is not past it
      {1.0f, 0.75f, C::Unchanged},  // below c, but RCI -0.93: not a reliable change
      {0.7f, 1.8f, C::Deteriorated},
  };
  for (const Case& k : cases) {
    const std::optional<float> rci = reliableChangeIndex(k.first, k.last, clinical);
    EXPECT_EQ(changeCategory(rci, c, k.last), k.category) << k.first << " to " << k.last;
  }
}

TEST(ClinicalCutoff, SidesAndEqualSpreads) {
  // With equal SDs c is halfway between the means.
  EXPECT_FLOAT_EQ(clinicalCutoff({1, 0.5f, std::nullopt}, {2, 0.5f, std::nullopt}).value, 1.5f);
  // A scale where the normal group scores higher: its side is above c.
  const Cutoff reversed = clinicalCutoff({3, 0.5f, std::nullopt}, {1, 0.5f, std::nullopt});
  EXPECT_FALSE(reversed.normalBelow);
  EXPECT_TRUE(onNormalSide(2.5f, reversed));
  EXPECT_FALSE(onNormalSide(1.5f, reversed));
  EXPECT_FALSE(onNormalSide(2.0f, reversed)) << "c itself";
}

}  // namespace
}  // namespace batch
