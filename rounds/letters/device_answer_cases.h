// The device's answer by level, as rules over ranges of the draw r: the table of cases the device
// answer test checks against, written out row by row as the game's rules give it.
#pragma once

#include <vector>

namespace quorvalle::letters::testcases {

struct DeviceRule {
  int rFrom, rTo;  // the draws this rule takes, inclusive
  int length;      // the search word it plays
};

struct DeviceAnswerRow {
  int level;
  int band;  // 0: score 0 to 5; 1: 6; 2: 7; 3: 8; 4: 18
  std::vector<DeviceRule> rules;
};

inline const std::vector<DeviceAnswerRow> kDeviceAnswerRows = {
    {1, 0, {{0, 2, 4}, {3, 3, 5}, {4, 4, 6}}},
    {1, 1, {{0, 2, 5}, {3, 4, 6}}},
    {1, 2, {{0, 2, 6}, {3, 4, 5}}},
    {1, 3, {{0, 2, 7}, {3, 3, 6}, {4, 4, 5}}},
    {1, 4, {{0, 0, 8}, {4, 4, 8}, {1, 1, 7}, {2, 3, 5}}},
    {2, 0, {{0, 1, 3}, {2, 3, 4}, {4, 4, 5}}},
    {2, 1, {{0, 1, 4}, {2, 3, 6}, {4, 4, 7}}},
    {2, 2, {{0, 1, 6}, {2, 3, 5}}},
    {2, 3, {{0, 1, 7}, {2, 3, 6}}},
    {2, 4, {{0, 0, 8}, {3, 3, 8}, {1, 2, 6}}},
    {3, 0, {{0, 0, 4}, {1, 1, 5}, {2, 3, 6}}},
    {3, 1, {{0, 0, 5}, {1, 1, 6}, {2, 3, 7}}},
    {3, 2, {{0, 0, 6}, {3, 3, 6}, {1, 1, 7}, {2, 2, 8}}},
    {3, 3, {{0, 0, 7}, {1, 1, 8}, {2, 3, 9}}},
    {3, 4, {{0, 0, 8}, {3, 3, 8}}},
    {4, 0, {{1, 1, 4}, {2, 3, 6}}},
    {4, 1, {{1, 1, 6}, {2, 3, 7}}},
    {4, 2, {{0, 0, 6}, {1, 1, 7}, {2, 3, 8}}},
    {4, 3, {{1, 1, 8}, {2, 3, 9}}},
    {4, 4, {{0, 0, 8}, {3, 3, 8}, {1, 2, 7}}},
};

}  // namespace quorvalle::letters::testcases
