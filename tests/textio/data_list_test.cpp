/*
 * Reads short comma-separated lists through DataList and checks the values returned or the failure
 * raised. Text and number reads share one position in the list, so the order of calls decides
 * which item each one gets.
 */
#include "textio/data_list.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"

#include "textio/failure.h"

namespace textio {
namespace {

using testing_support::failureOf;

TEST(DataList, ReadsTextsAndNumbersAcrossLines) {
  // Blanks around an unquoted item are dropped but inner ones stay, and a comma inside quotes
  // separates nothing.
  DataList list({"  ONE, TWO WORDS ,\"quoted, comma\"", "1, 2.5 ,-3", "4"});
  EXPECT_EQ(list.readTextItem(), "ONE");
  EXPECT_EQ(list.readTextItem(), "TWO WORDS");
  EXPECT_EQ(list.readTextItem(), "quoted, comma");
  EXPECT_EQ(list.readNumberItem(), 1.0f);
  EXPECT_EQ(list.readNumberItem(), 2.5f);
  EXPECT_EQ(list.readNumberItem(), -3.0f);
  EXPECT_EQ(list.readNumberItem(), 4.0f);
  EXPECT_EQ(failureOf([&] { list.readNumberItem(); }), Failure::OutOfData);
}

TEST(DataList, RewindStartsAgainEvenAfterTheEnd) {
  DataList list({"A,B"});
  list.readTextItem();
  list.readTextItem();
  EXPECT_EQ(failureOf([&] { list.readTextItem(); }), Failure::OutOfData);
  list.rewind();
  EXPECT_EQ(list.readTextItem(), "A");
}

TEST(DataList, AWordReadAsANumberIsASyntaxError) {
  DataList list({"SOMATIZATION,1"});
  EXPECT_EQ(failureOf([&] { list.readNumberItem(); }), Failure::SyntaxError);
}

TEST(DataList, EmptyNumberItemIsZero) {
  // The empty text before the comma counts as an item.
  DataList list({",7"});
  EXPECT_EQ(list.readNumberItem(), 0.0f);
  EXPECT_EQ(list.readNumberItem(), 7.0f);
}

TEST(DataList, NumberTooLargeForSinglePrecisionOverflows) {
  // 1E39 exceeds the largest float, about 3.4E38.
  DataList list({"1E39"});
  EXPECT_EQ(failureOf([&] { list.readNumberItem(); }), Failure::Overflow);
}

}  // namespace
}  // namespace textio
