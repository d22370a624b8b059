// What ostrel-sim reads from its command line beyond plain numbers: a place
// (--position) and a station off the air (--off ID[@KHZ]), checked against a
// station as the simulator checks each one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/off_air.h"
#include "sites/site_positions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sites::Position here{};
    if (sites::ParsePosition(text, here)) (void)sites::DistanceKm(here, {53.55, 9.99});
    sim::OffAir off;
    if (sim::ParseOffAir(text, off)) (void)sim::IsOffAir({298.5, 100, 762, L"Germany", L"Helgoland"}, {off});
    return 0;
}
