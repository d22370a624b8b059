// The order a survey prints its stations in, and the medians it reports.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ctl/survey_report.h"
#include "sites/beacon_site.h"

namespace {

// One surveyed station and the place it must come in. The ranks are distinct and start at 1,
// because the check after the sort finds a case again by its rank alone.
struct Case {
    int rank;  // where it must come
    const char* legend;
    bool answered;
    bool locked;
    std::optional<double> snr;
    LONG heardId;
};

TEST(SurveyRank, LockedAsThemselvesThenAsAnotherThenNoLockThenNoAnswer) {
    // In the order surveyed; the site's identifier is 762.
    const Case cases[] = {
        {6, "no answer", false, false, std::nullopt, 0},
        {4, "no lock, stronger noise", true, false, 5.0, 0},
        {3, "locked, heard as another station", true, true, 30.0, 999},
        {2, "locked as itself, weaker", true, true, 12.0, 762},
        {1, "locked as itself, strongest", true, true, 20.0, 762},
        {5, "no lock, weaker noise", true, false, 2.0, 0},
        {7, "no answer, surveyed later", false, false, std::nullopt, 0},
    };
    // All the surveys point at this one site, so it has to outlive them. With the identifier 762,
    // heardId alone decides whether a locked station counts as itself (762) or as another (999).
    kvCBeaconSite site;
    site.SetStationId(762);
    std::vector<ctl::StationSurvey> surveys;
    for (const Case& c : cases) {
        ctl::StationSurvey survey;
        survey.candidate.site = &site;
        survey.answered = c.answered;
        survey.locked = c.locked;
        survey.signalToNoise = c.snr;
        survey.heardId = c.heardId;
        survey.seconds = c.rank;  // carries the rank through the sort
        surveys.push_back(survey);
    }
    // The kind of result goes before strength: 12.0 heard as itself precedes 30.0 heard as another
    // station. Within a kind the higher signal-to-noise comes first, and the two without an answer
    // keep the order they were surveyed in.
    ctl::RankSurveys(surveys);
    for (std::size_t i = 0; i < surveys.size(); ++i) {
        const Case& c = cases[std::size_t(std::find_if(std::begin(cases), std::end(cases),
                                                       [&](const Case& k) { return k.rank == surveys[i].seconds; }) -
                                          std::begin(cases))];
        EXPECT_EQ(c.rank, static_cast<int>(i) + 1) << c.legend;
    }
    // Third place went to the station heard as 999, first place to the 20.0 one heard as 762.
    EXPECT_FALSE(surveys[2].IdMatches());
    EXPECT_TRUE(surveys[0].IdMatches());
}

TEST(SurveyRank, MedianOfOddEvenAndNoReadings) {
    // No readings give no median, rather than a zero that could pass for a measurement.
    EXPECT_EQ(ctl::Median({}), std::nullopt);
    EXPECT_EQ(ctl::Median({21.0}), 21.0);
    EXPECT_EQ(ctl::Median({21.0, 3.0, 19.0}), 19.0);
    // The readings come unsorted. In order they are 3, 19, 20, 21, and with an even count the
    // median is the mean of the middle two, (19 + 20) / 2 = 19.5.
    EXPECT_EQ(ctl::Median({21.0, 3.0, 19.0, 20.0}), 19.5);
}

}  // namespace
