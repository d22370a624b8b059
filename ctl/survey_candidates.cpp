#include "ctl/survey_candidates.h"

#include <algorithm>

#include "platform/kernel/text.h"

namespace ctl {

std::vector<SiteRow> SurveyCandidates(const kvCSiteCatalogue& catalogue, const SitePositions& positions,
                                      const SurveyOptions& options) {
    SiteFilter filter;
    filter.near = options.near;
    if (options.country) filter.country = MultiByteToWide(*options.country);
    std::vector<SiteRow> rows = QuerySites(catalogue, positions, filter);
    // A record without a rate or frequency is nothing a receiver can be tuned to.
    std::erase_if(rows, [](const SiteRow& row) {
        return row.site->GetMskRate() == 0 || !(row.site->GetFrequency() > 0.0);
    });
    if (options.near)
        std::erase_if(rows, [&](const SiteRow& row) { return !row.distanceKm || *row.distanceKm > options.radiusKm; });
    return rows;
}

}  // namespace ctl
