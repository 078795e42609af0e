/*
 * Supplies the scale key as constant text lines and reads it back from the data list in the same
 * order: names, counts, item numbers. Names must therefore be read before items.
 */
#include "workflow/scale_key.h"

#include "textio/data_list.h"
#include "textio/text_rules.h"

namespace workflow {
namespace {

// A count or an item number read as a real addresses a slot by rounding.
int wholeNumber(float value) { return textio::roundToInteger(value).value_or(0); }

}  // namespace

std::vector<std::string> scaleKeyData() {
  // The counts alone divide the numbers: the first 12 (1 to 58) belong to SOMATIZATION, the next
  // 10 start at 3. The nine counts add up to the 83 numbers listed.
  return {
      "SOMATIZATION,OBSESSIVE-COMPULSIVE,INTERPERSONAL SENSITIVITY,DEPRESSION,ANXIETY,HOSTILITY",
      "PHOBIC ANXIETY,PARANOID IDEATION,PSYCHOTICISM",
      "12,10,9,13,10,6,7,6,10",
      "1,4,12,27,40,42,48,49,52,53,56,58,3,9,10,28,38,45,46,51,55,65,6,21,34,36,37,41,61,69,73",
      "5,14,15,20,22,26,29,30,31,32,54,71,79,2,17,23,33,39,57,72,78,80,86,11,24,63,67,74,81",
      "13,25,47,50,70,75,82,8,18,43,68,76,83,7,16,35,62,77,84,85,87,88,90",
  };
}

void readSubscaleNames(textio::DataList& data, ScaleKey& key) {
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) key[i].name = data.readTextItem();
}

void readSubscaleItems(textio::DataList& data, ScaleKey& key) {
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) key[i].itemCount = wholeNumber(data.readNumberItem());
  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    // The second test keeps writes inside itemNumbers.
    for (int j = 1; j <= key[i].itemCount && j <= SUBSCALE_ITEM_LIMIT; ++j)
      key[i].itemNumbers[j] = wholeNumber(data.readNumberItem());
  }
}

}  // namespace workflow
