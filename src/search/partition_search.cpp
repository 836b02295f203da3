#include "search/partition_search.h"

#include "platform/clock.h"
#include "search/enumeration.h"
#include "search/meet_in_the_middle.h"
#include "search/sum_search.h"

namespace loadsplit {

SearchPlan planSearch(const FixedMass* w, int n, SearchMethod method, std::uint64_t byteBound,
                      Progress& progress) {
  SearchPlan plan;
  plan.startMs = millisecondsSinceStart();
  if (method == SearchMethod::kEnumeration) {
    plan.search = std::make_unique<Enumeration>(w, n);
    plan.search->prepare(byteBound, progress);
    return plan;
  }
  if (n > kMostLoadsWithoutOuter) {
    plan.search = std::make_unique<SumSearch>(w, n);
    if (plan.search->prepare(byteBound, progress)) return plan;
  }
  plan.search = std::make_unique<MeetInTheMiddle>(w, n, splitIntoRanges(n));
  plan.search->prepare(byteBound, progress);
  return plan;
}

SearchOutcome searchPartitions(SearchPlan& plan, ListingSink& sink, Progress& progress) {
  SearchOutcome outcome;
  outcome.counts = plan.search->write(sink, progress);
  outcome.seconds = (millisecondsSinceStart() - plan.startMs) / 1000.0;
  return outcome;
}

}  // namespace loadsplit
