#pragma once
// The stations a survey tunes, from the catalogue the program loads: those
// within the radius of a place, nearest first (a site whose position is
// unknown is never within it); a country's, or all, in catalogue order.
#include <vector>

#include "ctl/site_query.h"
#include "ctl/survey_options.h"

namespace ctl {

// The rows point into catalogue, which must outlive them.
std::vector<SiteRow> SurveyCandidates(const kvCSiteCatalogue& catalogue, const SitePositions& positions,
                                      const SurveyOptions& options);

}  // namespace ctl
