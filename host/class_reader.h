// Learning the class from the module's table bytes, through far pointers only.
#pragma once
#include <string>
#include <vector>

#include "kvhost/host.h"

namespace kvhost::detail {

// The class-information record: its version and its list of class records.
bool ReadModelInfo(FARPTR modelInfo, uint16_t* version, std::vector<FARPTR>* classRecords, std::string* error);
// One class record with its property and event lists; near pointers are
// offsets in the class record's selector.
bool ReadClassRecord(FARPTR classRecord, ClassInfo* out, std::string* error);

}  // namespace kvhost::detail
