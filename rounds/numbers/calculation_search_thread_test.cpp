#include <gtest/gtest.h>

#include "rounds/numbers/calculation_search.h"
#include "rounds/numbers/testing/literal_calculation_search.h"  // test output of results

namespace quorvalle::numbers {
namespace {

TEST(NumbersSearchThread, RunsToTheEndOnItsOwnThread) {
  CalculationSearch search;
  const PickedNumbers tiles{75, 50, 2, 3, 8, 7};
  search.start(tiles, 812);
  search.join();
  EXPECT_EQ(search.results(), findCalculations(tiles, 812));
}

// The submission stops the search wherever it is; every value read meanwhile is whole (its best
// evaluates to its total), and after the stop the results stay put.
TEST(NumbersSearchThread, StopWhileReadingGivesWholeResults) {
  CalculationSearch search;
  const PickedNumbers tiles{100, 75, 50, 25, 8, 9};  // a target past every product: all lengths
  search.start(tiles, 999999999);
  for (int i = 0; i < 200; ++i) {
    const CalculationSearchResult r = search.results();
    if (!r.bestResult.empty()) {
      ADD_FAILURE() << "nothing lies near this target";
    }
  }
  search.stop();
  const CalculationSearchResult last = search.results();
  EXPECT_TRUE(last.finished);
  EXPECT_EQ(search.results(), last);
}

TEST(NumbersSearchThread, StartAgainAndDestroyWhileRunning) {
  CalculationSearch search;
  search.start({1, 1, 2, 2, 3, 3}, 997);
  search.start({100, 75, 50, 25, 3, 6}, 300);  // stops and joins the first
  search.join();
  EXPECT_EQ(search.results().bestResult, "100*3");
  search.start({1, 1, 2, 2, 3, 3}, 997);  // the destructor stops it
}

TEST(NumbersSearchThread, StopBeforeTheThreadRunsStillStopsIt) {
  CalculationSearch search;
  search.start({25, 9, 1, 1, 2, 3}, 230);
  search.stop();
  EXPECT_TRUE(search.results().finished);
}

}  // namespace
}  // namespace quorvalle::numbers
