#pragma once
// The key that sorts the checklist items into the nine subscales, and the
// constant lines of the data list that hold it.

#include <string>
#include <vector>

#include "workflow/run.h"

namespace textio {
class DataList;
}

namespace workflow {

/// The data list's lines: the nine names, the nine counts, then the item
/// numbers subscale after subscale.
std::vector<std::string> scaleKeyData();

/// Reads the nine subscale names, the first items of the list.
void readSubscaleNames(textio::DataList& data, ScaleKey& key);

/// Reads the nine item counts and then each subscale's item numbers.
void readSubscaleItems(textio::DataList& data, ScaleKey& key);

}  // namespace workflow
