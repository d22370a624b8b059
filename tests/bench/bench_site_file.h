#pragma once
// The site file the catalogue benchmarks load: count lines of about 63
// bytes, 250 regions of two countries each, station identifiers reused as
// they are around the world, as the bundled catalogue's lines look:
//   Region 017,Country 017 B,Beacon site 000035,200,297500,36,246
#include <cstdio>
#include <string>

inline std::string BenchSiteFile(long count) {
    constexpr long kRegions = 250;
    constexpr long kCountriesPerRegion = 2;
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 64);
    char line[160];
    for (long i = 0; i < count; ++i) {
        const long country = i % (kRegions * kCountriesPerRegion);
        const int length = std::snprintf(line, sizeof line, "Region %03ld,Country %03ld %c,Beacon site %06ld,%d,%ld,%ld,%ld\n",
                                         country / kCountriesPerRegion, country / kCountriesPerRegion,
                                         static_cast<char>('A' + country % kCountriesPerRegion), i,
                                         i % 2 ? 100 : 200, 283500 + (i % 84) * 500, i % 1023 + 1, (i * 7) % 1023 + 1);
        text.append(line, static_cast<std::size_t>(length));
    }
    return text;
}
