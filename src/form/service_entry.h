#pragma once
// The service's record of one administration, shared by its two source files.

#include <mutex>
#include <string>

#include "form/service.h"

namespace form {

struct AdministrationService::Entry {
  std::mutex turn;     ///< one request of the administration at a time
  Administration a;    ///< read under the service's lock; written under it and the turn
  std::string place;   ///< where its response file lands, for telling two codes of one file apart
};

}  // namespace form
