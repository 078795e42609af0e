/*
 * Checks that the subscale names and item numbers come out of the data list complete and in the
 * right places. The list is read front to back, names first and then items, and has to be rewound
 * before it can be read again. Subscales and their items are numbered from 1, and the result is
 * also compared with the constant table in core.
 */
#include "workflow/scale_key.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/scale_table.h"
#include "textio/data_list.h"
#include "textio/failure.h"

namespace workflow {
namespace {

ScaleKey readKey(textio::DataList& data) {
  ScaleKey key{};
  readSubscaleNames(data, key);
  readSubscaleItems(data, key);
  return key;
}

TEST(ScaleKey, ReadsTheNineSubscales) {
  textio::DataList data(scaleKeyData());
  const ScaleKey key = readKey(data);
  EXPECT_EQ(key[1].name, "SOMATIZATION");
  EXPECT_EQ(key[3].name, "INTERPERSONAL SENSITIVITY");
  EXPECT_EQ(key[9].name, "PSYCHOTICISM");
  EXPECT_EQ(key[4].itemCount, 13);
  // With numbering from 1, the index equal to itemCount is the last item, not one past it.
  EXPECT_EQ(key[4].itemNumbers[13], 79);
  EXPECT_EQ(key[9].itemNumbers[key[9].itemCount], 90);
  EXPECT_EQ(key[6].itemNumbers[1], 11);
  EXPECT_EQ(key[0].itemCount, 0);
  EXPECT_EQ(key[10].itemCount, 0);
}

TEST(ScaleKey, CoversEightyThreeDistinctItemsAndConsumesTheList) {
  textio::DataList data(scaleKeyData());
  const ScaleKey key = readKey(data);
  std::set<int> items;
  int count = 0;
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    for (int j = 1; j <= key[i].itemCount; ++j) {
      items.insert(key[i].itemNumbers[j]);
      // Strictly rising numbers also rule out duplicates within a subscale; the set catches those
      // between subscales.
      if (j > 1) {
        EXPECT_LT(key[i].itemNumbers[j - 1], key[i].itemNumbers[j]);
      }
    }
    count += key[i].itemCount;
  }
  EXPECT_EQ(count, 83);
  EXPECT_EQ(items.size(), 83u);
  // These seven and the 83 in the key make up the 90 items.
  for (int outside : {19, 44, 59, 60, 64, 66, 89}) EXPECT_EQ(items.count(outside), 0u) << outside;
  // Nothing may be left over: one more read has to run past the end.
  EXPECT_THROW(data.readTextItem(), textio::FatalFailure);
}

TEST(ScaleKey, ASecondReadingAfterRewindIsTheSame) {
  textio::DataList data(scaleKeyData());
  const ScaleKey first = readKey(data);
  data.rewind();
  const ScaleKey second = readKey(data);
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    EXPECT_EQ(first[i].name, second[i].name);
    EXPECT_EQ(first[i].itemNumbers, second[i].itemNumbers);
  }
}

TEST(ScaleKey, TheDataListHoldsTheConstantKeyOfBothPrograms) {
  textio::DataList data(scaleKeyData());
  const ScaleKey key = readKey(data);
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    // The table in core counts from 0, so subscale 1 is compared with SCALES[0].
    const core::Scale& scale = core::SCALES[i - 1];
    EXPECT_EQ(key[i].name, scale.name) << i;
    EXPECT_EQ(std::vector<int>(key[i].itemNumbers.begin() + 1, key[i].itemNumbers.begin() + 1 + key[i].itemCount),
              std::vector<int>(scale.items.begin(), scale.items.end()))
        << scale.name;
  }
}

}  // namespace
}  // namespace workflow
