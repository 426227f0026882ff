/*
 * Registers the script commands that steer the sandbox ads and check what a run did. Settings
 * (fill, latency, self-close) go into ad_overrides() for later sandboxes and into the live one, if
 * there is one, without running a frame. Actions on the ad on screen go through live_sandbox() to
 * the stage and then run frames, so that their callbacks arrive before the script goes on.
 * Expectations compare the present state once and the wait-for commands keep running frames; a
 * mismatch is reported by throwing ScriptFailure. The log commands share one cursor in the script
 * context, so their order in a script matters.
 */
#include "sandbox/ads/ads_script_commands.h"

#include <string>
#include <vector>

#include "platform/script_commands.h"
#include "platform/analytics.h"
#include "sandbox/ads/ad_sandbox.h"
#include "sandbox/analytics_local.h"

namespace sandbox {

namespace {

using engine::ScriptContext;
using engine::ScriptFailure;
using Args = engine::ScriptArgs;

// Frames after a close: the focus return is delivered, then the network's hidden event.
constexpr long kFramesToSettle = 3;

AdNetwork network_arg(const std::string& word) {
    if (auto n = parse_network(word)) return *n;
    throw ScriptFailure("unknown ad network '" + word + "' (admob or applovin)");
}

// "banner, banner2, ... or appopen": every format's spelling.
std::string format_words() {
    // The separator depends on the position: three names a, b and c would give "a, b or c", with
    // nothing before the first, a comma before the middle one and " or " before the last.
    std::string words;
    for (std::size_t f = 0; f < kAdFormatCount; ++f)
        words += (f == 0 ? "" : f + 1 == kAdFormatCount ? " or " : ", ") + std::string(platform::kAdFormatNames[f]);
    return words;
}

AdFormat format_arg(const std::string& word) {
    if (auto f = parse_format(word)) return *f;
    throw ScriptFailure("unknown ad format '" + word + "' (" + format_words() + ")");
}

// Waits and latencies: up to a day.
double seconds_arg(const std::string& word) { return engine::number_arg(word, "expected seconds, seen", 0, 86400); }

int count_arg(const std::string& word) { return engine::int_arg(word, "expected a count, seen", 0); }

AdSandbox& live_sandbox(ScriptContext& context) {
    // A command may come before any frame has run. One frame is run first and current() is read
    // after it, so a sandbox created during that frame is found.
    if (context.before_first_frame()) context.run_frames(1);
    AdSandbox* s = AdSandbox::current();
    if (!s) throw ScriptFailure("no sandbox ad networks are running");
    return *s;
}

// The first line at or after the cursor that equals (or starts with) `text`; moves the cursor
// past it.
bool match_log(ScriptContext& context, const std::string& text, bool prefix) {
    // A hit at index 4 sets the cursor to 5, so the same line cannot satisfy two commands and
    // lines skipped on the way are not looked at again. A miss leaves the cursor alone, which lets
    // wait_for_log() call this repeatedly.
    const auto& lines = context.log_messages();
    for (std::size_t i = context.log_cursor(); i < lines.size(); ++i) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test
        // that does not search the rest.
        const bool hit = prefix ? lines[i].rfind(text, 0) == 0 : lines[i] == text;
        if (hit) {
            context.log_cursor() = i + 1;
            return true;
        }
    }
    return false;
}

std::string last_line(ScriptContext& context) {
    // Takes the newest line whatever the cursor says, so a failure message may quote a line that
    // an earlier command already matched.
    const auto& lines = context.log_messages();
    return lines.empty() ? "(none)" : "\"" + lines.back() + "\"";
}

void wait_for_log(ScriptContext& context, const Args& args, bool prefix) {
    args.need(2);
    // Parsed before the wait, so a bad number fails without running frames.
    const double limit = seconds_arg(args[1]);
    // The condition has a side effect: when it finds the line, it also moves the log cursor past
    // it.
    if (!context.run_until([&] { return match_log(context, args[0], prefix); }, limit))
        throw ScriptFailure("no log line " + std::string(prefix ? "starting with \"" : "\"") + args[0] + "\" within " +
                            args[1] + " s; the last line seen was " + last_line(context));
}

// One frame more than the two that the stage lets pass before it posts on_closed.
void settle(ScriptContext& context) { context.run_frames(kFramesToSettle); }

}  // namespace

void register_ads_script_commands() {
    engine::register_script_command("ads fill", "ads fill admob|applovin FORMAT yes|no",
                                    [](ScriptContext&, const Args& args) {
        args.need(3);
        const AdNetwork n = network_arg(args[0]);
        const AdFormat f = format_arg(args[1]);
        if (args[2] != "yes" && args[2] != "no") throw ScriptFailure("usage: ads fill NETWORK FORMAT yes|no");
        const bool fills = args[2] == "yes";
        // Reached only after all three words have been checked, so a mistyped command changes
        // nothing. The override is stored even with no sandbox alive; the AdSandbox constructor
        // applies it later.
        ad_overrides().fill[static_cast<std::size_t>(n)][static_cast<std::size_t>(f)] = fills;
        if (AdSandbox* s = AdSandbox::current()) s->set_fill(n, f, fills);
    });
    engine::register_script_command("ads latency", "ads latency admob|applovin FORMAT SECONDS",
                                    [](ScriptContext&, const Args& args) {
        args.need(3);
        const AdNetwork n = network_arg(args[0]);
        const AdFormat f = format_arg(args[1]);
        const double seconds = seconds_arg(args[2]);
        // Stored as a single number; set_latency() turns it into a range with equal ends, which
        // replaces the profile's spread.
        ad_overrides().latency[static_cast<std::size_t>(n)][static_cast<std::size_t>(f)] = seconds;
        if (AdSandbox* s = AdSandbox::current()) s->set_latency(n, f, seconds);
    });
    engine::register_script_command("ads self-close", "ads self-close yes|no", [](ScriptContext&, const Args& args) {
        args.need(1);
        if (args[0] != "yes" && args[0] != "no") args.fail_usage();
        ad_overrides().self_close = args[0] == "yes";
        // The stage's flag is set directly, so an ad already on screen is affected too.
        if (AdSandbox* s = AdSandbox::current()) s->stage().self_close = args[0] == "yes";
    });
    engine::register_script_command("ads close", "ads close", [](ScriptContext& context, const Args& args) {
        args.need(0);
        if (!live_sandbox(context).stage().close()) throw ScriptFailure("no full-screen ad is on screen to close");
        settle(context);
    });
    engine::register_script_command("ads watch", "ads watch", [](ScriptContext& context, const Args& args) {
        args.need(0);
        AdSandbox& s = live_sandbox(context);
        if (!s.stage().watch()) throw ScriptFailure("no full-screen ad is on screen to watch");
        // With the three frames of settle() this makes four: one for the close, then the usual
        // wait after a close.
        context.run_frames(1);   // the ad closes at the next frame step
        settle(context);
    });
    engine::register_script_command("ads click", "ads click", [](ScriptContext& context, const Args& args) {
        args.need(0);
        // Fails only when click() finds neither a full-screen ad nor a drawn banner or rectangle.
        if (!live_sandbox(context).stage().click()) throw ScriptFailure("no ad is on screen to click");
        context.run_frames(1);
    });
    engine::register_script_command("expect ad-showing", "expect ad-showing admob|applovin FORMAT",
                                    [](ScriptContext& context, const Args& args) {
        args.need(2);
        const AdNetwork n = network_arg(args[0]);
        const AdFormat f = format_arg(args[1]);
        AdStage& stage = live_sandbox(context).stage();
        // showing() also counts drawn views and ads covered by another one, while the message
        // names just the top of the full-screen stack. A "none" there says nothing about banners.
        if (!stage.showing(n, f)) {
            const FullScreenShow* top = stage.top();
            throw ScriptFailure("expected a " + args[0] + " " + args[1] + " ad on screen; the full-screen ad on top is " +
                                (top ? std::string(network_name(top->network)) + " " + std::string(format_name(top->format)) : "none"));
        }
    });
    engine::register_script_command("expect no-ad-showing", "expect no-ad-showing",
                                    [](ScriptContext& context, const Args& args) {
        args.need(0);
        AdStage& stage = live_sandbox(context).stage();
        // Looks at the full-screen stack alone, so a drawn banner or rectangle does not make this
        // fail.
        if (const FullScreenShow* top = stage.top())
            throw ScriptFailure("expected no full-screen ad on screen, seen " + std::string(network_name(top->network)) + " " +
                                std::string(format_name(top->format)));
    });
    engine::register_script_command("expect event", "expect event \"NAME\" N",
                                    [](ScriptContext& context, const Args& args) {
        args.need(2);
        const int expected = count_arg(args[1]);
        // This command does not go through live_sandbox(), so it runs the first frame itself.
        if (context.before_first_frame()) context.run_frames(1);
        // has_service() is asked before service() is called. A service of another type makes the
        // cast null, and both cases end in the same failure.
        auto* local = analytics::has_service() ? dynamic_cast<LocalAnalytics*>(&analytics::service()) : nullptr;
        if (!local) throw ScriptFailure("the analytics service has no local sink to count");
        const int seen = local->written_count(args[0]);
        // The count must be exact: with 2 expected, both 1 and 3 fail.
        if (seen != expected)
            throw ScriptFailure("expected " + args[1] + " \"" + args[0] + "\" events, seen " + std::to_string(seen));
    });
    engine::register_script_command("expect attribution-records", "expect attribution-records N",
                                    [](ScriptContext& context, const Args& args) {
        args.need(1);
        const int expected = count_arg(args[0]);
        // Read from the current sandbox's own sink, so records held by another sandbox are not
        // counted.
        const int seen = live_sandbox(context).attribution().record_count();
        if (seen != expected)
            throw ScriptFailure("expected " + args[0] + " attribution records, seen " + std::to_string(seen));
    });
    engine::register_script_command("expect log-starts", "expect log-starts \"TEXT\"",
                                    [](ScriptContext& context, const Args& args) {
        args.need(1);
        if (context.before_first_frame()) context.run_frames(1);
        // Checks the lines logged so far without waiting. Two such commands with the same text
        // need two matching lines, since the first moves the cursor past its hit.
        if (!match_log(context, args[0], true))
            throw ScriptFailure("expected a log line starting with \"" + args[0] + "\"; the last line seen was " + last_line(context));
    });
    // Needs the whole line to be equal; the variant below accepts any line that begins with the
    // text.
    engine::register_script_command("wait-for log", "wait-for log \"TEXT\" SECONDS",
                                    [](ScriptContext& context, const Args& args) { wait_for_log(context, args, false); });
    engine::register_script_command("wait-for log-starts", "wait-for log-starts \"TEXT\" SECONDS",
                                    [](ScriptContext& context, const Args& args) { wait_for_log(context, args, true); });
}

}  // namespace sandbox
