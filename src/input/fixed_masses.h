// The conversion of the loads from kilograms to FixedMass units, exact for
// every mass written with at most three decimals: the whole grams come from
// the shortest decimal that gives back the double, so a mass is read as the
// file wrote it and not as its nearest binary fraction.
#pragma once

#include <vector>

#include "common/common.h"

namespace loadsplit {

// Converts the masses m[1..n] to FixedMass: whole grams, cut toward zero from
// the mass as written (1.001 kg is 10010), times 10. Fills w[0..n] (w[0] = 0).
// Fails, naming the load, when a mass does not fit in a FixedMass.
Status toFixedMasses(const LoadTable& table, std::vector<FixedMass>& w);

}  // namespace loadsplit
