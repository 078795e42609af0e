#pragma once
// The civil calendar (proleptic Gregorian) of the dates that tables, workbooks
// and statistical files hold, counted in days from 1 January 1970, and their
// ISO 8601 texts.

#include <string>

namespace batch {

struct CivilDate {
  long long year = 1970;
  int month = 1;
  int day = 1;
};

/// The date of a day counted from 1 January 1970 (H. Hinnant's algorithm).
CivilDate civilDateOfDay(long long days);

/// The day, counted from 1 January 1970, of a date (its inverse).
long long dayOfCivilDate(const CivilDate& date);

/// YYYY-MM-DD of a date of the years 1 to 9999, written at out; the end.
char* writeIsoDate(char* out, const CivilDate& date);

/// HH:MM:SS of a time of day in seconds (0 to 86399), written at out; the end.
char* writeClockTime(char* out, long long seconds);

/// The ISO 8601 text of a date (writeIsoDate's).
std::string isoDateText(const CivilDate& date);

}  // namespace batch
