// The in-memory records of community games, as the shared state holds them. They are the community
// layer's own records (community/records.h), named here for the code that still says core::.
#pragma once

#include "community/records.h"

namespace quorvalle::core {

using community::kNoPlayersYet;
using community::kNoPlayersYetLine;
using community::kWeeklyBestPlaceholder;
using community::lettersModel;
using community::numbersModel;
using community::placeholderRecord;

}  // namespace quorvalle::core
