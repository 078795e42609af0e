/*
 * Reads a norms file held in memory once to collect its group names, then once more for each name
 * through readNorms, which does the checking. The first group that fails ends the work with its
 * error and line, and no groups are returned. The file's bytes come from readWholeFile or any
 * other source; they must stay in place during the reading, as the readers only view them.
 */
#include "batch/read/norm_groups.h"
#include "batch/read/norms_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "batch/read/csv_reader.h"
#include "batch/read/table_source.h"

namespace batch {

namespace {

CsvReader memoryReader(std::string_view bytes) {
  // Shared, so that copies of the function go on from one position instead of each starting again
  // at the first byte. Once the bytes are used up, n is 0 and the block is empty.
  auto position = std::make_shared<std::size_t>(0);
  return CsvReader([bytes, position](char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, bytes.size() - *position);
    std::memcpy(buffer, bytes.data() + *position, n);
    *position += n;
    return platform::BlockRead{n, platform::FileError::None};
  });
}

}  // namespace

const NormTable* NormGroups::find(std::string_view group) const {
  group = trimmedField(group);
  for (const NormTable& table : tables)
    if (table.group == group) return &table;
  // A found table is returned as a pointer into tables, so it is valid only while that vector
  // stays unchanged.
  return nullptr;
}

NormGroupsReading readNormGroups(std::string_view bytes) {
  NormGroupsReading reading;
  // The group names, from the column named group; readNorms checks everything else.
  std::vector<std::string> names;
  {
    CsvReader reader = memoryReader(bytes);
    RowFields fields;
    std::optional<std::size_t> column;
    bool header = true;
    while (reader.next(fields) == CsvReader::Status::Record) {
      if (header) {
        header = false;
        for (std::size_t i = 0; i < fields.size() && !column; ++i) {
          std::string name(trimmedField(fields[i]));
          for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
          if (name == "group") column = i;
        }
        continue;
      }
      if (!column || *column >= fields.size()) continue;
      const std::string group(trimmedField(fields[*column]));
      if (std::find(names.begin(), names.end(), group) == names.end()) names.push_back(group);
    }
  }
  if (names.empty()) names.emplace_back();  // readNorms gives the error of a file without groups
  NormGroups groups;
  for (const std::string& name : names) {
    CsvReader reader = memoryReader(bytes);
    NormsReading one = readNorms(reader, name);
    if (!one.table) {
      reading.error = one.error;
      reading.line = one.line;
      return reading;
    }
    groups.tables.push_back(*one.table);
  }
  reading.groups = std::move(groups);
  return reading;
}

platform::FileError readWholeFile(platform::FileReader& fs, const std::string& path, std::size_t limit,
                                  std::string& bytes, bool& tooLong) {
  tooLong = false;
  const platform::Opened opened = fs.openForReading(path);
  if (opened.error != platform::FileError::None) return opened.error;
  char buffer[16 * 1024];
  platform::FileError error = platform::FileError::None;
  for (;;) {
    const platform::BlockRead read = fs.read(opened.handle, buffer, sizeof buffer);
    if (read.error != platform::FileError::None) error = read.error;
    if (read.count == 0) break;
    // Checked before appending, so bytes never grows past limit here: a file of exactly limit
    // bytes passes, one byte more sets tooLong. The return value can still be None then, so a
    // caller must look at both. What bytes held before the call counts towards the limit.
    if (bytes.size() + read.count > limit) {
      tooLong = true;
      break;
    }
    bytes.append(buffer, read.count);
  }
  fs.close(opened.handle);
  return error;
}

}  // namespace batch
