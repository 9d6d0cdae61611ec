// gclkgamma advise: from a panel's limits to the ranked timings with the best
// dark end (shell/advice.h computes and ranks them).
#pragma once

namespace gclkgamma::tool {

// Parses "gclkgamma advise ..." (argv[0] is "advise"), computes the advice
// and writes it; returns the exit status.
int runAdvise(int argc, char **argv);

}  // namespace gclkgamma::tool
