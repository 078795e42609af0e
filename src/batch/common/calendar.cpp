/*
 * Converts between day numbers and calendar dates and writes dates and times as fixed-width
 * digits. Both conversions count years from March and group them into eras of 400 years, or 146097
 * days, so they must change together.
 */
#include "batch/common/calendar.h"

namespace batch {

namespace {

// The day of 1 March of the year 0 before 1 January 1970: the algorithm counts
// from there, so that a leap day ends its year.
constexpr long long DAYS_FROM_MARCH_0 = 719468;

// Fills from the last digit back, padding with zeros: 7 in two digits gives "07". Higher digits
// that do not fit are dropped, and the number must not be negative.
char* writeDigits(char* out, long long number, int digits) {
  for (int i = digits; i-- > 0; number /= 10) out[i] = static_cast<char>('0' + number % 10);
  return out + digits;
}

}  // namespace

CivilDate civilDateOfDay(long long days) {
  days += DAYS_FROM_MARCH_0;
  // Division truncates towards zero, so the offset makes negative days round down and keeps
  // dayOfEra within 0 to 146096.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, five of them to 153 days. Day 0 has dayOfYear 306, which gives
  // mp 10 and so 1 January.
  const long long mp = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

long long dayOfCivilDate(const CivilDate& date) {
  const long long year = date.year - (date.month <= 2 ? 1 : 0);
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - DAYS_FROM_MARCH_0;
}

char* writeIsoDate(char* out, const CivilDate& date) {
  out = writeDigits(out, date.year, 4);
  *out++ = '-';
  out = writeDigits(out, date.month, 2);
  *out++ = '-';
  return writeDigits(out, date.day, 2);
}

char* writeClockTime(char* out, long long seconds) {
  out = writeDigits(out, seconds / 3600, 2);
  *out++ = ':';
  out = writeDigits(out, seconds / 60 % 60, 2);
  *out++ = ':';
  return writeDigits(out, seconds % 60, 2);
}

std::string isoDateText(const CivilDate& date) {
  // The ten characters fill the buffer exactly, with no terminating zero.
  char text[10];
  return std::string(text, writeIsoDate(text, date));
}

}  // namespace batch
