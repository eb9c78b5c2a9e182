/*
 * Adds the rounds' scripts and recording services to the caller's layers before the base device is
 * built, then looks up the recorders for the tests.
 */
#include "rounds/testing/round_test_device.h"

#include "rounds/anagrams/anagram_scripts.h"
#include "rounds/letters/letters_scripts.h"
#include "rounds/numbers/numbers_scripts.h"

namespace quorvalle::rounds::testing {

namespace {

TestDeviceLayers withRounds(TestDeviceLayers above) {
  above.scripts.push_back([](engine::ScriptRegistry& r) {
    letters::registerLettersScripts(r);
    numbers::registerNumbersScripts(r);
    anagrams::registerAnagramScripts(r);
  });
  // A service already provided is kept, so the recorder is only the fallback.
  above.services.push_back([](engine::Device& d) {
    if (!d.find<community::RoundPosts>()) d.provide<community::RoundPosts>(std::make_unique<RecordingRoundPosts>());
    if (!d.find<LiveLink>()) d.provide<LiveLink>(std::make_unique<RecordingLiveLink>());
  });
  return above;
}

}  // namespace

// The device owns both services and these pointers only borrow them; the pointer cast gives null
// when another implementation was provided.
RoundTestDevice::RoundTestDevice(TestDeviceOptions o, std::shared_ptr<EmbeddedTreeStore> store, TestDeviceLayers above)
    : TestDevice(std::move(o), std::move(store), withRounds(std::move(above))),
      posts(dynamic_cast<RecordingRoundPosts*>(&device().get<community::RoundPosts>())),
      live(dynamic_cast<RecordingLiveLink*>(&device().get<LiveLink>())) {}

}  // namespace quorvalle::rounds::testing
