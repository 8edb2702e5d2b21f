// The station simulator's request handler (what its pseudo-terminal front hands it): up to
// eight frames (qzfuzz::Input::Frame) against the demonstration station. A new simulator per
// input, so that one input's writes do not change the next input's answers.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/stationSim/StationSim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Input in(data, size);
    stationsim::Simulator sim;
    sim.AddStation(stationsim::Simulator::DemoStation(1));
    for (int n = 0; n < 8 && in.RestSize() > 0; ++n) sim.Handle(in.Frame());
    return 0;
}
