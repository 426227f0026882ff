// The simulator's sweep grid and its refusals, CSV quoting, HTML escaping and the width of the
// report's revenue columns.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "simulator/report_csv.h"
#include "simulator/report_html.h"
#include "simulator/report_html_charts.h"
#include "simulator/report_text.h"
#include "simulator/sweep.h"
#include "simulator/timeline_picture.h"

using namespace brickyard::sim;
using nlohmann::json;

namespace {

// Starting point for the grids below. The remote values fix the type that a swept text is read as:
// AdInter is a bool, GamePlayAdTime a double. The profile is the bundled asset, so profile
// pointers used in the tests must exist in that file; if it cannot be opened, json::parse throws
// and the calling test fails.
SweepBase small_base() {
    std::ifstream profile(std::string(BRICKYARD_ASSETS_DIR) + "/ads/default.json");
    SweepBase base;
    base.remote = {{"AdInter", true}, {"GamePlayAdTime", 90.0}, {"FirstMenuAd", true}};
    base.profile = json::parse(profile);
    base.name = "base.json";
    return base;
}

// Runs both stages, parsing each sweep text and then combining the axes over small_base(). Either
// stage may throw, so a caller expecting a refusal need not know which one finds the fault. The
// axes keep the order of the texts, which the index checks on values and overrides depend on.
std::vector<Configuration> grid_of(const std::vector<std::string>& sweeps) {
    std::vector<SweepAxis> axes;
    for (const std::string& s : sweeps) axes.push_back(parse_sweep(s));
    return build_grid(axes, small_base());
}

}  // namespace

TEST(SimReport, TheGridIsEveryCombinationWithTypedValuesAndTheFirstValuesFirst) {
    // The axes hold 2, 3, 1 and 1 values, so the grid has 6 entries. The last axis with several
    // values turns fastest: with a the AdInter index and g the GamePlayAdTime index, an entry sits
    // at 3a + g. Entry 1 is therefore true/30, entry 3 false/90 and entry 5 false/1e9.
    const auto grid = grid_of({"AdInter=true,false", "GamePlayAdTime=90,30,1e9", "profile:/applovin/formats/interstitial/fill=0.5",
                               "setting:InterInterval=1"});
    ASSERT_EQ(grid.size(), 6u);
    EXPECT_EQ(grid[0].name, "AdInter=true GamePlayAdTime=90 profile:/applovin/formats/interstitial/fill=0.5 setting:InterInterval=1");
    EXPECT_EQ(grid[1].values[1], "30");
    EXPECT_EQ(grid[3].values[0], "false");
    // The values keep the spelling given in the sweep, here "1e9", while the overrides hold the
    // parsed JSON value.
    EXPECT_EQ(grid[5].values, (std::vector<std::string>{"false", "1e9", "0.5", "1"}));
    EXPECT_EQ(grid[3].overrides[0].value, json(false));
    EXPECT_EQ(grid[2].overrides[1].value, json(1e9));
    // The type is asked for explicitly because nlohmann's json compares 1 and 1.0 as equal, so an
    // equality check would also pass for a floating-point value.
    EXPECT_TRUE(grid[0].overrides[3].value.is_number_integer());

    const SweepBase base = small_base();
    // Entry 4 is 3 * 1 + 1, so AdInter=false with GamePlayAdTime=30. The same entry, with its
    // remote, profile and setting overrides, goes to remote_with and profile_with.
    const json remote = remote_with(base.remote, grid[4]);
    EXPECT_EQ(remote["AdInter"], false);
    EXPECT_EQ(remote["GamePlayAdTime"], 30.0);
    EXPECT_EQ(remote["FirstMenuAd"], true) << "keys not swept stay as they were";
    EXPECT_EQ(profile_with(base.profile, grid[4])["applovin"]["formats"]["interstitial"]["fill"], 0.5);

    // With no axes the product still has one entry: the base itself, under the base's own name and
    // with nothing overridden.
    const auto single = grid_of({});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].name, "base.json");
    EXPECT_TRUE(single[0].overrides.empty());
}

TEST(SimReport, BadSweepsAndLimitsAreRefusedWithWhatToMend) {
    // One refused command line and a fragment its message must contain. Matching a fragment leaves
    // the rest of the wording free to change.
    struct Case {
        std::vector<std::string> sweeps;
        std::string says;
    };
    // The cases go from malformed text, through unknown keys and wrongly typed values, to
    // pointers, stored settings and a key given twice. Value positions in messages count from 1,
    // so "true,,false" blames value 2. A near miss must name the full spelling to type, prefix
    // included, as InterInterval does with 'setting:InterInterval'.
    for (const Case& c : {
             Case{{"AdInter=,,"}, "value 1 is empty"},
             Case{{"AdInter=true,,false"}, "value 2 is empty"},
             Case{{"AdInter="}, "gives no values"},
             Case{{"=true"}, "names no key"},
             Case{{"AdInter"}, "takes KEY=v1,v2"},
             Case{{"AdInters=true"}, "unknown remote key 'AdInters' (did you mean 'AdInter'?)"},
             Case{{"adinter=true"}, "(did you mean 'AdInter'?)"},
             Case{{"InterInterval=0,1"}, "(did you mean 'setting:InterInterval'?)"},
             Case{{"Completely=1"}, "unknown remote key 'Completely'; profile values are spelt profile:"},
             Case{{"AdInter=yes"}, "'yes' is not true or false"},
             Case{{"GamePlayAdTime=fast"}, "'fast' is not a number"},
             Case{{"GamePlayAdTime=nan"}, "'nan' is not a number"},
             Case{{"profile:/admob/formats/interstitial/fil=0.5"},
                  "no 'fil' at '/admob/formats/interstitial' (did you mean 'profile:/admob/formats/interstitial/fill'?)"},
             Case{{"profile:/admob/formats/interstitial/fill=2"}, "makes a profile the sandbox refuses"},
             Case{{"profile:/admob/formats/interstitial/fill=often"}, "'often' is not a number"},
             Case{{"profile:/admob=1"}, "names an object; sweep one of its values (adapters, formats, init_latency)"},
             Case{{"profile:admob=1"}, "is not a JSON pointer"},
             Case{{"setting:InterIntervall=1"}, "unknown stored setting 'InterIntervall' (did you mean 'setting:InterInterval'?)"},
             Case{{"setting:InterInterval=0.5"}, "'0.5' is not a whole number"},
             Case{{"setting:=1"}, "names no key after 'setting:'"},
             Case{{"AdInter=true,false", "AdInter=false"}, "the key is swept twice"},
         }) {
        try {
            grid_of(c.sweeps);
            // Reached when nothing was thrown. ADD_FAILURE records the failure and lets the loop
            // go on, so one run shows every sweep wrongly accepted. An exception of another type
            // is not caught here and ends the test as failed.
            ADD_FAILURE() << c.sweeps[0] << " was accepted";
        } catch (const SimulationInputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.sweeps[0] << ": " << e.what();
        }
    }

    // The measure names parse_limit may accept; its suggestion for a misspelt one has to come from
    // this list.
    const std::vector<std::string> measures = {"time_in_ads", "forced_ads_per_min"};
    for (const auto& [text, says] : std::vector<std::pair<std::string, std::string>>{
             {"time_in_ads", "takes MEASURE<VALUE"},
             {"<0.1", "names no measure"},
             {"time_in_ads<abc", "'abc' is not a number"},
             {"time_in_ads<=", "'' is not a number"},
             {"time_in_adds<0.1", "unknown measure 'time_in_adds' (did you mean 'time_in_ads'?)"},
         }) {
        try {
            parse_limit(text, measures);
            ADD_FAILURE() << text << " was accepted";
        } catch (const SimulationInputError& e) {
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << text << ": " << e.what();
        }
    }
}

TEST(SimReport, CsvFieldsStayOneFieldWhateverTheyHold) {
    // Text is quoted even when it needs no quoting. Commas and line breaks stay as they are inside
    // the quotes, and an inner quote is doubled.
    EXPECT_EQ(csv_text("plain"), "\"plain\"");
    EXPECT_EQ(csv_text("a,b"), "\"a,b\"");
    EXPECT_EQ(csv_text("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csv_text("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(csv_number(0.1), "0.1");
    // A value that is not a number leaves the field empty, so the row keeps its column count
    // without a "nan" in a numeric column.
    EXPECT_EQ(csv_number(std::nan("")), "");

    SessionRecord r;
    r.player = 3;
    r.session = 1;
    // The name and the detail both hold commas, and the detail holds quotes too. The expected row
    // must still read back as eight fields: name, player, session, time, three texts and the
    // amount.
    r.events = {{2.5, "ad", "applovin rewarded impression", "Quarry, \"Ads\"", 0.02}};
    std::ostringstream out;
    write_events_rows(out, "AdInter=true, GamePlayAdTime=90", r);
    EXPECT_EQ(out.str(),
              "\"AdInter=true, GamePlayAdTime=90\",3,1,2.5,\"ad\",\"applovin rewarded impression\",\"Quarry, \"\"Ads\"\"\",0.02\n");
}

TEST(SimReport, HtmlShowsOutsideTextAsTextOnly) {
    // Each character is escaped once. Replacing & after the others would turn the fresh &lt; into
    // &amp;lt;, and this comparison would fail.
    EXPECT_EQ(html_escape("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");

    Configuration evil;
    // The markup travels as a configuration name through the collector and the ranking into the
    // page, the route any swept name takes.
    evil.name = "<script>alert('x')</script>";
    FigureCollector collector({evil}, 1);
    SessionRecord r;
    r.seconds = 60;
    r.measures = {{"revenue", 0.01}, {"time_in_ads", 0.1}, {"forced_ads_per_min", 0.2}};
    collector.add(r, 1);
    const RunFigures run = collector.finish();
    const Ranking ranking = rank_configurations(run, "revenue_per_player_day", {}, 1);
    ReportContext context;
    context.players = 1;
    std::ostringstream page;
    write_html_report(page, run, ranking, context);
    const std::string html = page.str();
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    // The escaped form must be present as well; the check before it would also pass if the page
    // simply left the name out.
    EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
    std::size_t scripts = 0;
    for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) ++scripts;
    EXPECT_EQ(scripts, 1u) << "only the page's own chart counter";
    // This covers the whole page text, so even an XML namespace address on an inline SVG element
    // would fail it.
    EXPECT_EQ(html.find("http"), std::string::npos) << "the page refers to nothing outside it";
}

TEST(SimReport, RevenueColumnsSwitchToScientificBeforeTheyOverflowAndAbsurdBoundsAreRefused) {
    // The argument is the highest revenue the columns must be ready for. A bound of 2000 keeps
    // fixed notation with five decimals, and 5e7 moves to scientific.
    const NumberColumns normal = choose_columns(2000);
    EXPECT_FALSE(normal.revenue_scientific);
    EXPECT_EQ(column_number(1234.5, "revenue", normal), "1234.50000");
    const NumberColumns wide = choose_columns(5e7);
    EXPECT_TRUE(wide.revenue_scientific);
    EXPECT_NE(wide.note.find("scientific notation"), std::string::npos);
    // Dotted measures below revenue follow the same notation as the total.
    EXPECT_EQ(column_number(4.2e7, "revenue.admob.banner", wide), "4.2000e+07");
    EXPECT_THROW(choose_columns(1e13), SimulationInputError);
    EXPECT_THROW(choose_columns(std::numeric_limits<double>::infinity()), SimulationInputError);
    // Whatever the value, a column keeps its width.
    for (double v : {0.0, -1.0, 99999.0, -9999999.0, 1e300})
        for (const char* m : {"revenue", "time_in_ads"})
            EXPECT_LT(column_number(v, m, normal).size(), static_cast<std::size_t>(NumberColumns::kWidth)) << v << " " << m;
}

// The picture's font covers printable ASCII only; a configuration name beyond it (a profile text
// in another script, a tab) is drawn as '?' instead of read outside the font's table.
TEST(SimReport, TimelinePictureTakesAnyConfigurationName) {
    // The process id keeps test processes running at the same time from writing and removing each
    // other's picture.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("brickyard-timeline-" + std::to_string(::getpid()) + ".png");
    const std::vector<TimelineMark> marks = {{3, 10, 16, false}, {3, 10, 10, true}};
    // ASSERT rather than EXPECT, because file_size throws when the file does not exist.
    ASSERT_TRUE(brickyard::write_timeline_png(file, marks, 120, "Fenêtre — «Ad»\tseed 1"));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    std::filesystem::remove(file);
}

// The text report names the best configuration, its lead over the runner-up with the interval
// and bootstrap share, each limit's verdict, and says when revenue is in scientific notation.
TEST(SimReport, TextReportGivesTheVerdictAndTheLimits) {
    auto named = [](const std::string& name) {
        Configuration c;
        c.name = name;
        return c;
    };
    FigureCollector collector({named("base"), named("annoying"), named("good")}, 4);
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t p = 0; p < 4; ++p) {
            SessionRecord r;
            r.configuration = c;
            r.player = p;
            r.seconds = 600;
            // The lift is the same for every player, so "good" minus "base" is 0.1 in each of the
            // four pairs. That is why the expected interval shrinks to [0.1, 0.1] and every
            // bootstrap resample agrees.
            const double lift = c == 1 ? 1.0 : c == 2 ? 0.1 : 0;
            // Mean revenue is 0.025 for base, 1.025 for annoying and 0.125 for good. The
            // time_in_ads values spread by 0, 0.01, 0.02 and 0.03, adding 0.015 to the mean: 0.065
            // for good and 0.415 for annoying. With four players the t interval is about 0.0205
            // either side, giving [0.3945, 0.4355].
            r.measures = {{"revenue", 0.01 * static_cast<double>(p + 1) + lift},
                          {"time_in_ads", (c == 1 ? 0.4 : 0.05) + 0.01 * static_cast<double>(p)}};
            collector.add(r, p);
        }
    const RunFigures run = collector.finish();
    ReportContext context;
    context.players = 4;
    // The limit decides the winner: annoying earns the most but its 0.415 breaks 0.15, so good
    // must be named best and base the runner-up.
    context.limits = {parse_limit("time_in_ads<0.15", {"time_in_ads"})};
    // The bound is far above the revenues collected here. It alone brings on the note and the
    // scientific form 1.0250e+00.
    context.columns = choose_columns(5e7);
    const Ranking ranking = rank_configurations(run, "revenue_per_player_day", context.limits, 1);
    std::ostringstream out;
    write_text_report(out, run, ranking, context);
    const std::string text = out.str();
    for (const std::string& says : {
             std::string("note: revenue could reach 5e+07 USD"),
             std::string("best: good, ahead of the runner-up base by 0.1 USD per player-day (95 % t interval [0.1, 0.1], paired "
                         "over 4 players); it comes out ahead in 100.0 % of 2000 bootstrap resamples"),
             std::string("; time_in_ads<0.15 holds surely (mean 0.065"),
             std::string("        time_in_ads<0.15: 0.415 [0.3945, 0.4355] fails"),
             std::string("-       1.0250e+00"),
         })
        EXPECT_NE(text.find(says), std::string::npos) << "missing: " << says << "\n" << text;
}

// The page's checks in exact counts, so a gap of 4 in 18,819 shows; the timelines of every
// configuration show the baseline's median-revenue player; the histograms share a scale.
TEST(SimReport, HtmlShowsExactGapsTheSamePlayerEverywhereAndOneHistogramScale) {
    auto named = [](const std::string& n) {
        Configuration c;
        c.name = n;
        return c;
    };
    FigureCollector collector({named("base"), named("other")}, 3);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t p = 0; p < 3; ++p) {
            SessionRecord r;
            r.configuration = c;
            r.player = p;
            r.seconds = 120;
            // The baseline's median-revenue player is 1; in "other" it is player 2.
            const double revenue = c == 0 ? std::vector<double>{0.1, 0.2, 0.3}[p] : std::vector<double>{0.3, 0.9, 0.5}[p];
            // Player 0 gets 6,819 and the other two 6,000 each. Taking 4 from one player's
            // analytics count in "other" makes its total 18,815.
            const double paid = p == 0 ? 18819 - 2 * 6000 : 6000;   // 18,819 over the three players
            r.measures = {{"revenue", revenue},
                          {"paid_impressions.applovin", paid},
                          {"sinks.analytics_ad_impression", c == 1 && p == 2 ? paid - 4 : paid},
                          {"sinks.attribution_records", paid},
                          {"never.two_full_screen_ads", c == 1 ? 1.0 : 0.0}};
            // Configuration 1 shows three times as many ads.
            for (int k = 0; k < (c == 1 ? 3 : 1); ++k) {
                // Each ad closes 0.1 s after it is shown and the next starts 0.1 s later, so they
                // do not overlap. Even the third, from 10.4 to 10.5 s, stays inside the bin of 6
                // to 12 s.
                r.events.push_back({10.0 + 0.2 * k, "ad", "applovin interstitial shown", "", 0});
                r.events.push_back({10.1 + 0.2 * k, "ad", "applovin interstitial closed", "", 0});
            }
            collector.add(r, 100 + p);
        }
    const RunFigures run = collector.finish();
    ReportContext context;
    context.players = 3;
    context.columns = choose_columns(1);
    const Ranking ranking = rank_configurations(run, "revenue_per_player_day", {}, 1);
    std::ostringstream page;
    write_html_report(page, run, ranking, context);
    const std::string html = page.str();
    // The surrounding markup is part of the match: the line with a gap must be red and bold. The
    // minus is the typographic sign U+2212, so a plain hyphen would not match.
    for (const std::string& says : {
             std::string(">18,819 paid; analytics 18,819 (no gap); attribution 18,819 (no gap)</text>"),
             std::string(" fill=\"#c00\" font-weight=\"bold\">18,819 paid; analytics 18,815 (gap −4); attribution 18,819 (no gap)</text>"),
             std::string(">3: two_full_screen_ads 3</text>"),
         })
        EXPECT_NE(html.find(says), std::string::npos) << "missing: " << says;
    // Player 2 has the median revenue of "other" (0.5 between 0.3 and 0.9), so this mark would
    // show that the player was picked per configuration.
    EXPECT_EQ(html.find("data-player=\"2/0\""), std::string::npos);
    std::size_t same_player = 0, same_scale = 0;
    for (std::size_t at = html.find("data-player=\"1/0\""); at != std::string::npos; at = html.find("data-player=\"1/0\"", at + 1)) ++same_player;
    // "other": three ads per session in the bin of 6..12 s (0.1 min): 30 per session and minute.
    for (std::size_t at = html.find("data-histogram-top=\"30\""); at != std::string::npos; at = html.find("data-histogram-top=\"30\"", at + 1))
        ++same_scale;
    EXPECT_EQ(same_player, 2u);
    // On its own scale the baseline would top out at 10, one ad per session in 0.1 min. Finding 30
    // twice shows that both histograms use the larger top.
    EXPECT_EQ(same_scale, 2u);
    EXPECT_EQ(exact_number(1234567), "1,234,567");
    EXPECT_EQ(exact_number(-4), "−4");
    EXPECT_EQ(exact_number(0.25), "0.25");
}
