// The display-name rule and the texts of the name prompts. A name is 5 to 14 UTF-16 code units
// and holds none of . $ # [ ] / (they would break the database keys the name is part of). The two
// reserved values can never be entered: "Anon" (no name chosen yet) is too short and
// "notoleaderboards" (opted out of the boards) too long.
#pragma once

#include <string>
#include <string_view>

namespace quorvalle::core {

inline constexpr const char* kNoName = "Anon";
inline constexpr const char* kOptedOut = "notoleaderboards";

// The prompts' instruction texts, as the player sees them.
inline constexpr const char* kNameMessageMenu =
    "Please enter a name for leaderboards more than 5 characters and less than 15. Name must not "
    "include the following symbols .,$,#,[,]";
inline constexpr const char* kNameMessageOtherScenes =
    "Please enter a name for leaderboards more than 5 characters and less than 15. Name must not "
    "include the following symbols $,#,[,],.";
inline constexpr const char* kNameMessageStoredNameMenu =
    "Please enter a name for leaderboards more than 5 characters and less than 14. Name must not "
    "include the following symbols .,$,#,[,]";
inline constexpr const char* kNameMessageLevelPanel =
    "Please enter a name for leaderboards more than 5 characters and less than 14. Name must not "
    "include the following symbols $,#,[,]";
inline constexpr const char* kNameMessageSettings =
    "Please enter a name for leaderboards more than 5 characters and less than 15. Name must not "
    "include the following symbols $,#,[,]";
// Shown instead when the name follows the rule but its player key belongs to another player.
inline constexpr const char* kNameTakenMessage = "That name is taken by another player. Please choose another.";

// Length in UTF-16 code units of UTF-8 text (a character outside the Basic Multilingual Plane
// counts two). Malformed bytes count one each.
size_t utf16Length(std::string_view utf8);

// The naming rule, applied to the entered text as it is (no trimming).
bool displayNameAccepted(std::string_view name);

// True when `name` holds one of `symbols` (the stored-name checks of the menu use their own sets).
bool containsAnyOf(std::string_view name, std::string_view symbols);

// A name the online features accept: neither absent, "Anon" nor "notoleaderboards".
bool hasChosenName(const std::string& displayname);

}  // namespace quorvalle::core
